#include "fuzz/bodies/InviteFileFuzzBody.h"

#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "fuzz/bodies/modules/FuzzFiles.h"
#include "tests/support/NullNetworkApplication.h"
#include "ui/people/InboxIndicator.h"
#include "ui/people/InviteFiles.h"
#include "tests/support/RecordFunctions.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The options the inbox code reads, with this client's own identity.
class InviteApplication : public tulk::test::NullNetworkApplication {
public:
    InviteApplication()
    {
        for (const char* name : {"InboxSignalInvite", "InboxSignalComments", "InboxSignalShares"})
            m_user.RegisterDWORD(name, "Application", 1, false);
        m_user.RegisterDWORD("ShowAdultContent", "Images", 0, false);
        m_user.RegisterString("ClientGUID", "Profile", std::string(32, 'A'), false);
        m_user.RegisterString("MachineGUID", "Application", std::string(32, 'B'), false);
    }
    CLiveOption* UserSettings() override { return &m_user; }

private:
    CLiveOption m_user;
};

class SilentIndicator : public IInboxIndicator {
public:
    void ShowUnreadCount(int) override {}
    void PlayInboxSound() override {}
};

// A profile of its own in a temporary folder, made once per process, with
// the application and the contact collection the inbox code finds current.
struct InviteProfile {
    InviteProfile()
    {
        // Inside the checks' folder, which goes at exit (a budget check's
        // child ends without exit's handlers; its parent removes it).
        std::string folder = FuzzFolder() + "/invite-XXXXXX";
        ready = !FuzzFolder().empty() && mkdtemp(folder.data()) != nullptr && OpenDatabases(folder)
                && StartDatabaseDispatch();
        ContactCollection.store(contacts.get());
    }
    CProfileDatabases databases; // made current before anything opens them
    bool ready = false;
    InviteApplication app;
    SilentIndicator indicator;
    CurrentInstance<INetworkApplication>::Scope appScope{app};
    CurrentInstance<IInboxIndicator>::Scope indicatorScope{indicator};
    const std::unique_ptr<CSelfManagedCollection> contacts{CSelfManagedCollection::Create("Contacts")};
};

int InboxRows()
{
    CT_InBox table;
    return DB_CountAllRows(&table);
}

std::size_t Count(std::string_view text, std::string_view word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

} // namespace

std::string FuzzInviteFile(const std::uint8_t* data, std::size_t size)
{
    // Kept to the end of the process, with its database worker.
    static InviteProfile* const profile = new InviteProfile;
    if (!profile->ready)
        return "no profile database";
    const int fd = memfd_create("invite", MFD_CLOEXEC);
    if (fd < 0 || (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)))
        return "no memory file";
    const int before = InboxRows();
    const InviteFileOutcome outcome = OpenInviteFile("/proc/self/fd/" + std::to_string(fd));
    close(fd);
    const int after = InboxRows();
    if (outcome.read && size > kMaxInviteFileBytes)
        return "a file over the limit was read";
    if (!outcome.read && (outcome.added != 0 || outcome.ownInvite))
        return "a refused file announced invitations";
    // Every invitation element opens with its name.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (static_cast<std::size_t>(outcome.added) > Count(text, "EmailInvite"))
        return "more invitations were announced than the file holds";
    if (after - before != outcome.added)
        return "the inbox gained " + std::to_string(after - before) + " rows for " + std::to_string(outcome.added)
             + " invitations";
    return "";
}
