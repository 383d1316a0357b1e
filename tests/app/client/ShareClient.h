#pragma once

#include "app/TransferDownloadQueue.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompter.h"
#include "tests/support/ScriptedPromptView.h"
#include "ui/people/HostedInviteUploader.h"
#include "ui/people/IFileDownloadQueue.h"
#include "ui/people/QuickShareHost.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CLiveOption;
class CTransferManager;

namespace tulk::test {

// What the sign-in client adds for the share's demonstration: the quick
// share's "Share!" with the program's hand-over to the hosted-upload job
// pool, and the download of a selection of a contact's files through the
// session's transfer manager, as the program wires them. Prompts are
// answered Yes (OK for notices) and their string ids reported.
//     share <album> <message> <contact:guid:name | email:address>...
//                       "Share!" for the album: "ok <shared|stopped>
//                       <prompt ids>..."
//     invites <album>   "ok <batch status> <invite type> | <record type>
//                       <contact guid or address>..." of the album's
//                       batches and their records on the main database
//     permits <album>   "ok <contact or group guid>..." allowed the album
//     hosted            "ok <state>..." of the finished hosted uploads
//     history           "ok <batches> <rows shown>" of the invitations
//                       window as it opens
//     getfiles <file>...  downloads the selection: "ok <0|1> <prompt ids>..."
class ShareClient : private IQuickShareHost {
public:
    explicit ShareClient(CLiveOption& settings);

    // The answer of a line this client knows; nothing for any other.
    std::optional<std::string> Run(const std::string& line);

private:
    std::string ChooseAlbum(const std::string&) override { return {}; }
    bool ShowProfileOptions() override { return false; }

    std::string Share(const std::string& album, const std::string& message,
                      const std::vector<std::string>& recipients);
    std::string GetFiles(const std::vector<std::string>& files);
    std::string History();
    // "ok" and the prompts shown since the last answer.
    std::string Prompts(std::string answer);

    CLiveOption& m_settings;
    ScriptedPromptView m_view;
    CPrompter m_prompter;
    CurrentInstance<CPrompter>::Scope m_prompterScope{m_prompter};
    CHostedInviteUploader m_uploads;
    std::unique_ptr<CTransferDownloadQueue> m_downloads;
    std::optional<CurrentInstance<IFileDownloadQueue>::Scope> m_downloadsScope;
};

} // namespace tulk::test
