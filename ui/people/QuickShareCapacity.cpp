/*
 * Gives the quick share its upload limits at once from stored options, then replaces them with the
 * server's answer when a worker thread brings it. The constructor reads the options and registers
 * a link to them; Start runs the query, which fills the shared state, writes the options through
 * the link and posts the outcome to the dialog. Two process-wide registries, one of links and one
 * of threads, let ReleaseSettings cut off the options and JoinWorkers wait for the threads without
 * knowing any dialog.
 */
#include "ui/people/QuickShareCapacity.h"

#include "core/settings/LiveOption.h"
#include "transfers/hosted/HostedUploadSession.h"

#include <array>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The quota options, in the order of the capacity's first six words.
constexpr std::array<const char*, 6> kQuotaOptions{"PrivateAlbumsUsed", "PrivateAlbumsRemaining", "PublicAlbumsUsed",
                                                   "PublicAlbumsRemaining", "AllowedImagesPerAlbum", "NumDaysHosted"};

// The order must match kQuotaOptions, since both are walked with one index: word 4 is
// allowedMediaPerAlbum and belongs to "AllowedImagesPerAlbum". The pointers lead into the given
// capacity and are valid only while it lives.
std::array<std::int32_t*, 6> QuotaWords(UploadCapacity& capacity)
{
    return {&capacity.privateAlbumsUsed, &capacity.privateAlbumsRemaining, &capacity.publicAlbumsUsed,
            &capacity.publicAlbumsRemaining, &capacity.allowedMediaPerAlbum, &capacity.numDaysHosted};
}

} // namespace

// Null once released.
struct CQuickShareCapacity::SettingsLink {
    // Guards the pointer and is also held during the writes made through it, so whoever cuts the
    // link waits until they are finished.
    std::mutex mutex;
    CLiveOption* settings = nullptr;
};

struct CQuickShareCapacity::SettingsLinks {
    std::mutex mutex;
    // Weak, so that the registry keeps no link alive; a link lasts as long as its dialog's object
    // or a worker holds it.
    std::vector<std::weak_ptr<SettingsLink>> links;
};

CQuickShareCapacity::SettingsLinks& CQuickShareCapacity::Links()
{
    static SettingsLinks links;
    return links;
}

// Every worker not yet joined; one that is done is joined at the next start.
// Those that a program never joined are joined as it ends, rather than cut off.
struct CQuickShareCapacity::Workers {
    struct Worker {
        // Shared with the thread, which sets it as its last step, so Start can tell finished
        // workers apart without blocking in join.
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    // Destroying a std::thread that is still joinable ends the program through std::terminate, so
    // each one left is joined first.
    ~Workers()
    {
        for (Worker& worker : running)
            worker.thread.join();
    }
    std::mutex mutex;
    std::vector<Worker> running;
};

CQuickShareCapacity::Workers& CQuickShareCapacity::RunningWorkers()
{
    static Workers workers;
    return workers;
}

CQuickShareCapacity::CQuickShareCapacity(CLiveOption* settings)
    : m_settings(settings), m_link(std::make_shared<SettingsLink>())
{
    m_link->settings = settings;
    {
        SettingsLinks& all = Links();
        const std::lock_guard lock(all.mutex);
        // Links that nobody holds any more are dropped as a new one is added, which keeps the list
        // from growing with every dialog opened.
        std::erase_if(all.links, [](const std::weak_ptr<SettingsLink>& link) { return link.expired(); });
        all.links.push_back(m_link);
    }
    const std::array<std::int32_t*, 6> words = QuotaWords(m_fromOptions);
    for (std::size_t i = 0; i < kQuotaOptions.size() && m_settings != nullptr; ++i) {
        std::uint32_t value = 0;
        // An option that cannot be read leaves its word as UploadCapacity initialised it. The
        // casts here and in Start undo each other: -1 is stored as 4294967295 and read back as -1.
        if (m_settings->GetDWORD(kQuotaOptions[i], value) != 0)
            *words[i] = static_cast<std::int32_t>(value);
    }
}

void CQuickShareCapacity::Start(Query query, platform::MessageTargetRef dialog)
{
    // The worker may outlive the dialog (the server answers late): it holds
    // the state and the link to the options, never the dialog.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([state = m_state, link = m_link, query = std::move(query), dialog = std::move(dialog), done] {
        // An empty query counts as a failed one: no state or option changes, and the dialog is
        // still told, with 0.
        std::optional<UploadCapacity> answer = query ? query() : std::nullopt;
        if (answer) {
            {
                // The answer is stored before the message is posted, so a dialog that handles the
                // message already gets the new limit from AllowedImagesPerAlbum. This lock is
                // released before the link's is taken; the two are never held together.
                const std::lock_guard lock(state->mutex);
                state->answer = answer;
            }
            const std::array<std::int32_t*, 6> words = QuotaWords(*answer);
            // Held across all six writes, so ReleaseSettings either comes first and the loop finds
            // null, or waits until the last option is stored.
            const std::lock_guard lock(link->mutex);
            for (std::size_t i = 0; i < kQuotaOptions.size() && link->settings != nullptr; ++i)
                link->settings->SetDWORD(kQuotaOptions[i], static_cast<std::uint32_t>(*words[i]), false);
        }
        (void)platform::PostMessage(dialog, kAnsweredMessage, answer ? 1 : 0, 0);
        done->store(true);
    });
    Workers& workers = RunningWorkers();
    const std::lock_guard lock(workers.mutex);
    // Only workers that have set their flag are joined, so starting a new query does not wait for
    // an older one still at the server. The join must come before the entry is erased, as a
    // joinable thread may not be destroyed.
    std::erase_if(workers.running, [](Workers::Worker& worker) {
        if (!worker.done->load())
            return false;
        worker.thread.join();
        return true;
    });
    workers.running.push_back({std::move(done), std::move(thread)});
}

void CQuickShareCapacity::JoinWorkers()
{
    std::vector<Workers::Worker> running;
    {
        Workers& workers = RunningWorkers();
        const std::lock_guard lock(workers.mutex);
        // The list is taken out under the lock and joined outside it, so a long wait does not
        // block Start. A second call finds the list empty and returns at once.
        running.swap(workers.running);
    }
    for (Workers::Worker& worker : running)
        worker.thread.join();
}

int CQuickShareCapacity::AllowedImagesPerAlbum() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->answer ? m_state->answer->allowedMediaPerAlbum : m_fromOptions.allowedMediaPerAlbum;
}

void CQuickShareCapacity::ReleaseSettings(const CLiveOption* settings)
{
    // The registry's lock is taken first, then each link's. Workers take only a link's lock and
    // the constructor only the registry's, so this order cannot deadlock with them.
    SettingsLinks& all = Links();
    const std::lock_guard lock(all.mutex);
    for (const std::weak_ptr<SettingsLink>& weak : all.links)
        if (const std::shared_ptr<SettingsLink> link = weak.lock()) {
            const std::lock_guard write(link->mutex);
            // Only links to these options are cut; those to another options object keep working. A
            // cut link is never set again.
            if (link->settings == settings)
                link->settings = nullptr;
        }
}

std::optional<UploadCapacity> CQuickShareCapacity::QueryServer()
{
    // The session is local to the call, so each query starts afresh and blocks the thread it runs
    // on until the service has answered or failed; any result but 0 gives no capacity.
    HostedUploadSession session;
    if (session.QueryUploadCapacity() != 0)
        return std::nullopt;
    return session.GetCapacity();
}
