#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumPermission.h"
#include "database/albums/AlbumTree.h"
#include "database/people/BlockedContacts.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/albums/PeerAccessPolicy.h"
#include "database/albums/PeerAccessQuery.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace peer_access_policy_test {

std::string Id(char fill, char last) { return std::string(31, fill) + last; }

const std::string kB(32, 'B'); // permitted directly, and through the group
const std::string kC(32, 'C'); // a contact without any grant
const std::string kGroup(32, 'D');
const std::string kMachine(32, '9');
const std::string kOwner(32, '8');

const std::string kPub = Id('A', '1');         // public, downloads off
const std::string kPrivDirect = Id('A', '2');  // private, grants B, downloads on
const std::string kPrivGroup = Id('A', '3');   // private, grants B's group
const std::string kPrivNone = Id('A', '4');    // private, grants nobody
const std::string kPrivTop = Id('A', '5');     // private, grants B, holds kPubSub
const std::string kPubSub = Id('A', '6');      // public sub-album of kPrivTop
const std::string kOther = Id('A', '7');       // a search album
const std::string kPrivUnderPub = Id('A', '8'); // private sub-album of kPub
const std::string kPubDown = Id('A', '9');     // public, downloads on

// A member's profile at this client: albums of every kind, their permissions,
// a group holding B, and files in each.
class PeerAccessPolicyTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        const std::string root(32, '0');
        Album(kPub, root, "0002", false);
        Album(kPrivDirect, root, "0003", true);
        Album(kPrivGroup, root, "0003", false);
        Album(kPrivNone, root, "0003", false);
        Album(kPrivTop, root, "0003", false);
        Album(kPubSub, kPrivTop, "0002", false);
        Album(kOther, root, "0006", true);
        Album(kPrivUnderPub, kPub, "0003", true);
        Album(kPubDown, root, "0002", true);
        ASSERT_EQ(DB_AddAlbumPermit(0, kPrivDirect, kB), 1);
        ASSERT_EQ(DB_AddAlbumPermit(1, kPrivGroup, kGroup), 1);
        ASSERT_EQ(DB_AddAlbumPermit(0, kPrivTop, kB), 1);
        ASSERT_EQ(DB_AddAlbumPermit(0, kPrivUnderPub, kB), 1);
        CT_GroupToContainedContacts member;
        member.GroupGUID.SetValue(kGroup);
        member.UserGUID.SetValue(kB);
        ASSERT_EQ(DB_AddRecord(&member), 1);

        File("F1", {kPub});
        File("F2", {kPrivDirect});
        File("F3", {kPrivGroup});
        File("F4", {kPrivNone});
        File("F5", {kPubSub});
        File("F6", {kPub, kPrivDirect});
        File("F7", {kPrivUnderPub});
        File("F8", {kOther});
        File("F9", {}); // in no album
        File("FA", {kPrivDirect, kPub}); // F6's albums the other way round
        File("FB", {kPrivNone, kPubDown});
        File("FC", {kPubDown, kPrivGroup});

        for (const std::string& guid : {kB, kC}) {
            m_contacts[guid].UserGUID.SetValue(guid);
            m_contacts[guid].ThemToMeTypeFlag.SetValue("0002");
        }
    }

    static void Album(const std::string& guid, const std::string& parent, const std::string& kind, bool downloads)
    {
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(guid);
        album.AlbumUserGUID.SetValue(kOwner);
        album.AlbumMachineGUID.SetValue(kMachine);
        album.AlbumName.SetValue("album " + guid.substr(31));
        album.AlbumTypeFlag.SetValue(kind);
        album.AllowDownloads.Set(downloads);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        CT_AParent link;
        link.ParentGUID.SetValue(parent);
        link.ChildGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
    }

    static void File(const std::string& name, const std::vector<std::string>& albums)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(FileId(name));
        file.Name.SetValue(name);
        ASSERT_EQ(DB_AddRecord(&file), 1);
        for (const std::string& album : albums) {
            CT_AlbumToFiles link;
            link.AlbumGUID.SetValue(album);
            link.FileGUID.SetValue(FileId(name));
            ASSERT_EQ(DB_AddRecord(&link), 1);
        }
    }

    static std::string FileId(const std::string& name) { return std::string(30, 'F') + name.substr(1) + "0"; }

    static std::unique_ptr<CT_AlbumInfo> AlbumRecord(const std::string& guid)
    {
        auto album = std::make_unique<CT_AlbumInfo>();
        EXPECT_TRUE(DB_FindAlbumByGuid(guid, album.get())) << guid;
        return album;
    }

    static std::unique_ptr<CT_FileInfo> FileRecord(const std::string& name)
    {
        auto file = std::make_unique<CT_FileInfo>();
        file->FileGUID.SetValue(FileId(name));
        return file;
    }

    const CT_ContactBaseInfo* Contact(const std::string& who) const
    {
        const auto found = m_contacts.find(who);
        return found == m_contacts.end() ? nullptr : &found->second;
    }

    std::map<std::string, CT_ContactBaseInfo> m_contacts;
};

namespace {

// Expected answers at levels 0, 2 and 3, as 'T' and 'F'.
struct AlbumCase {
    const char* who; // "B", "C" or "-" for an unknown sender
    std::string album;
    const char* levels;
};

struct FileCase {
    const char* who;
    const char* file;
    const char* access;   // CanAccessFile at levels 0, 2, 3
    const char* download; // CanDownloadFile at levels 0, 2, 3
};

constexpr int kLevels[] = {0, 2, 3};

std::string Who(const char* who)
{
    return who[0] == 'B' ? kB : who[0] == 'C' ? kC : std::string();
}

} // namespace

TEST_F(PeerAccessPolicyTest, AlbumsAreSeenByKindGrantAndLevel)
{
    const AlbumCase cases[] = {
        {"B", kPub, "TTT"},          {"-", kPub, "TTT"},          {"B", kPrivDirect, "TFF"},
        {"C", kPrivDirect, "FFF"},   {"-", kPrivDirect, "FFF"},   {"B", kPrivGroup, "TFF"},
        {"C", kPrivGroup, "FFF"},    {"B", kPrivNone, "FFF"},     {"B", kPrivTop, "TFF"},
        {"C", kPubSub, "TTT"},       {"B", kOther, "FFF"},        {"B", kPrivUnderPub, "FFF"},
    };
    const PeerAccessPolicy& policy = GetPeerAccessPolicy();
    for (const AlbumCase& c : cases) {
        const auto album = AlbumRecord(c.album);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(policy.CanSeeAlbum(Contact(Who(c.who)), album.get(), kLevels[i]), c.levels[i] == 'T')
                << c.who << " album " << c.album.substr(31) << " level " << kLevels[i];
    }
}

TEST_F(PeerAccessPolicyTest, FilesFollowTheAlbumsThatHoldThem)
{
    const FileCase cases[] = {
        {"B", "F1", "TTT", "FFF"}, // public album without downloads
        {"-", "F1", "TTT", "FFF"},
        {"B", "F2", "TFF", "TFF"}, // private, granted directly, downloads on
        {"C", "F2", "FFF", "FFF"},
        {"B", "F3", "TFF", "FFF"}, // private, granted through the group
        {"B", "F4", "FFF", "FFF"}, // private, granted to nobody
        {"-", "F5", "TTT", "FFF"}, // public sub-album of a private album
        {"B", "F6", "TTT", "TFF"}, // public without downloads and private with them
        {"B", "FA", "TTT", "TFF"}, // the same albums in the other order: public still wins
        {"C", "FA", "TTT", "FFF"},
        {"-", "FA", "TTT", "FFF"},
        {"B", "FB", "TTT", "TTT"}, // private to nobody, public with downloads
        {"B", "FC", "TTT", "TTT"}, // public with downloads, private through the group
        {"C", "FC", "TTT", "TTT"},
        {"B", "F7", "FFF", "FFF"}, // private sub-album of a public album
        {"B", "F8", "FFF", "FFF"}, // another kind
        {"B", "F9", "FFF", "FFF"}, // in no album
    };
    const PeerAccessPolicy& policy = GetPeerAccessPolicy();
    for (const FileCase& c : cases) {
        const auto file = FileRecord(c.file);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(policy.CanAccessFile(Contact(Who(c.who)), file.get(), kLevels[i]), c.access[i] == 'T')
                << c.who << " access " << c.file << " level " << kLevels[i];
            EXPECT_EQ(policy.CanDownloadFile(Contact(Who(c.who)), file.get(), kLevels[i]), c.download[i] == 'T')
                << c.who << " download " << c.file << " level " << kLevels[i];
        }
    }
    EXPECT_FALSE(policy.CanAccessFile(Contact(kB), nullptr, 0));
}

// A listing decides for a whole album in one query: for every sender and
// album, each file's answer is the one the policy gives for the file alone
// (which the table above checks).
TEST_F(PeerAccessPolicyTest, AlbumListingDecidesAsThePolicyDoesForEachFile)
{
    const PeerAccessPolicy& policy = GetPeerAccessPolicy();
    for (const std::string& who : {kB, kC, std::string()}) {
        for (const std::string& album :
             {kPub, kPrivDirect, kPrivGroup, kPrivNone, kPubSub, kPrivUnderPub, kOther, kPubDown}) {
            const auto listing = DB_ReadAlbumForPeer(album, who, true);
            ASSERT_TRUE(listing && listing->record) << album;
            ASSERT_FALSE(listing->files.empty()) << album;
            for (const PeerAccessQuery::File& file : listing->files) {
                CT_FileInfo record;
                record.FileGUID.SetValue(file.fileGuid);
                for (const int level : kLevels) {
                    EXPECT_EQ(file.access.CanAccess(level), policy.CanAccessFile(Contact(who), &record, level))
                        << who.substr(0, 1) << " album " << album.substr(31) << " file " << file.name;
                    EXPECT_EQ(file.access.CanDownload(level), policy.CanDownloadFile(Contact(who), &record, level))
                        << who.substr(0, 1) << " album " << album.substr(31) << " file " << file.name;
                }
            }
        }
    }
    const auto unknown = DB_ReadAlbumForPeer(Id('E', '1'), kB, true);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->record, nullptr);
    EXPECT_TRUE(unknown->files.empty());
}

TEST_F(PeerAccessPolicyTest, PermissionRowsGrantDirectlyOrThroughGroups)
{
    const auto direct = AlbumRecord(kPrivDirect);
    const auto group = AlbumRecord(kPrivGroup);
    const auto pubSub = AlbumRecord(kPubSub);
    const auto underPub = AlbumRecord(kPrivUnderPub);
    EXPECT_TRUE(CanContactAccessAlbumRecord(Contact(kB), direct.get(), true, false));
    EXPECT_FALSE(CanContactAccessAlbumRecord(Contact(kB), direct.get(), false, true));
    EXPECT_TRUE(CanContactAccessAlbumRecord(Contact(kB), group.get(), false, true));
    EXPECT_FALSE(CanContactAccessAlbumRecord(Contact(kB), group.get(), true, false));
    EXPECT_FALSE(CanContactAccessAlbumRecord(Contact(kC), group.get(), true, true));
    // A sub-album takes the permissions of its private top-level album ...
    EXPECT_TRUE(CanContactAccessAlbumRecord(Contact(kB), pubSub.get(), true, true));
    // ... and a sub-album of a public one has none, whatever its own rows say.
    EXPECT_FALSE(CanContactAccessAlbumRecord(Contact(kB), underPub.get(), true, true));
    EXPECT_FALSE(CanContactAccessAlbumRecord(nullptr, direct.get(), true, true));
    EXPECT_FALSE(CanContactAccessAlbumRecord(Contact(kB), nullptr, true, true));
}

TEST_F(PeerAccessPolicyTest, ChatFollowsLevelBlockStatusAndAvailability)
{
    const std::unique_ptr<CSelfManagedCollection> contacts(CSelfManagedCollection::Create("contacts"));
    ContactCollection.store(contacts.get());
    auto add = [&](const std::string& guid, const char* themToMe, const char* meToThem) {
        auto* object = new CLiveContactObject(guid.c_str());
        auto* record = new CT_ContactBaseInfo;
        record->UserGUID.SetValue(guid);
        record->ThemToMeTypeFlag.SetValue(themToMe);
        record->MeToThemTypeFlag.SetValue(meToThem);
        object->AttachRecord(record);
        contacts->AddObject(object);
    };
    const std::string pending(32, 'E');
    const std::string pendingPrivate(32, '7');
    add(kB, "0002", "0001");
    add(pending, "0004", "0001");
    add(pendingPrivate, "0004", "0002");
    const std::string blocked(32, '6');
    add(blocked, "0002", "0002");
    InitBlockedContactCache();
    ASSERT_EQ(DB_AddBlockedContact(blocked, "blocked"), 1);
    InitBlockedContactCache();

    CLiveOption settings;
    settings.RegisterDWORD("ChatAvailability", "Profile", 0, false);
    settings.RegisterString("OnlineStatus", "Network", "0001", false);
    PeerAccessPolicy policy;
    policy.SetUserSettings(&settings);

    struct Case {
        std::uint32_t availability;
        const char* status;
        std::string who;
        int level;
        bool allowed;
    };
    const Case cases[] = {
        {0, "0001", kC, 2, true},          // everybody, also unknown members
        {0, "0001", kB, 3, false},         // a failed signature never chats
        {0, "0001", blocked, 0, false},
        {0, "0004", kB, 0, false},         // unavailable: nobody
        {1, "0001", kB, 2, true},          // confirmed contact
        {1, "0001", kC, 0, false},         // unknown member
        {1, "0001", pending, 0, false},    // a request is not confirmed ...
        {1, "0001", pendingPrivate, 0, true}, // ... unless it grants private access
        {2, "0001", kB, 0, false},
    };
    for (const Case& c : cases) {
        settings.SetDWORD("ChatAvailability", c.availability, true);
        settings.SetString("OnlineStatus", c.status, true);
        EXPECT_EQ(policy.CanChat(c.who, c.level), c.allowed)
            << c.who.substr(0, 1) << " availability " << c.availability << " status " << c.status;
    }
    // Without a session's settings the defaults let everybody chat.
    policy.SetUserSettings(nullptr);
    EXPECT_TRUE(policy.CanChat(kC, 2));
    ContactCollection.store(nullptr);
    InitBlockedContactCache();
}

// Serving a file reads, in one command, the albums holding it in the order
// they took it, each public or granting the sender or neither.
TEST_F(PeerAccessPolicyTest, AFileToServeComesWithItsAlbumsInOrderAndTheirGrants)
{
    struct Case {
        const char* who;
        const char* file;
        const char* albums; // album number, then P for public, G for granted
    };
    const Case cases[] = {
        {"B", "FA", "2G 1P"}, {"C", "FA", "2- 1P"}, {"B", "FC", "9P 3G"},
        {"C", "FC", "9P 3-"}, {"B", "F5", "6P"},    {"B", "F9", ""},
    };
    for (const Case& c : cases) {
        const auto upload = DB_ReadFileForUpload(FileId(c.file), Who(c.who));
        ASSERT_TRUE(upload && upload->file.Known()) << c.file;
        EXPECT_EQ(upload->file.name, c.file);
        EXPECT_EQ(upload->path, "") << "no file on disk";
        std::string albums;
        for (const PeerAccessQuery::HoldingAlbum& album : upload->albums) {
            EXPECT_FALSE(album.isPublic && album.granted);
            albums += (albums.empty() ? "" : " ") + album.albumGuid.substr(31) +
                      (album.isPublic ? "P" : album.granted ? "G" : "-");
        }
        EXPECT_EQ(albums, c.albums) << c.who << " " << c.file;
    }
    const auto unknown = DB_ReadFileForUpload(FileId("FE"), kB);
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->file.Known());
    EXPECT_TRUE(unknown->albums.empty());
}

} // namespace peer_access_policy_test
