#pragma once

#include "platform/MessageTarget.h"
#include "transfers/hosted/HostedUploadTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CLiveOption;

// The member's upload capacity for the quick share: the quota options read
// when the dialog opens, then the hosted-upload service's answer, asked on a
// worker of its own. The worker and the dialog share the answer's state: the
// worker keeps its own reference, so it never writes into a dialog that has
// closed, and it tells the dialog only through a weak message target. The
// worker reaches the options through a link that the owner of the options
// cuts (ReleaseSettings) before they close, so a late answer stores nothing.
// A closing dialog does not wait for the server: its worker is the
// process's, which joins every worker as it exits (JoinWorkers).
class CQuickShareCapacity {
public:
    // The server's answer, or nothing when it was incomplete or failed.
    using Query = std::function<std::optional<UploadCapacity>()>;

    // Posted to the dialog when the query ended: wParam 1 answered, 0 failed.
    static constexpr std::uint32_t kAnsweredMessage = 1025;

    // Reads the six quota options (none without settings).
    explicit CQuickShareCapacity(CLiveOption* settings);

    // Starts the worker. An answer is copied into the shared state and its
    // first six values are stored in their options.
    void Start(Query query, platform::MessageTargetRef dialog);

    // The number of files a share may upload: the answer when one came
    // before this call, else the option read at opening.
    int AllowedImagesPerAlbum() const;

    // Asks the hosted-upload service ("GetUploadCapacity").
    static std::optional<UploadCapacity> QueryServer();

    // Cuts every worker's link to these options, waiting for a write under
    // way: afterwards no worker touches them. Their owner calls it before
    // closing them.
    static void ReleaseSettings(const CLiveOption* settings);

    // Waits for every worker still asking, whatever dialog started it. The
    // program calls it as it exits, after its network core stopped, which
    // ends a question under way.
    static void JoinWorkers();

private:
    // The options as a worker reaches them, and every such link.
    struct SettingsLink;
    struct SettingsLinks;
    static SettingsLinks& Links();
    struct Workers;
    static Workers& RunningWorkers();

    struct State {
        std::mutex mutex;
        std::optional<UploadCapacity> answer;
    };

    CLiveOption* m_settings;
    std::shared_ptr<SettingsLink> m_link;
    UploadCapacity m_fromOptions;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
