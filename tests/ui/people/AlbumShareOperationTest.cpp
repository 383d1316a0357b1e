#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "database/albums/AlbumContactNotifier.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FileObjectMaker.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "tests/database/TestFileObjectMaker.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/ScriptedPromptView.h"
#include "ui/people/AlbumShareOperation.h"
#include "ui/people/IHostedInviteUploader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace album_share_operation_test {

// The GUIDs are 32 characters long and differ in their last one, which FileGuid relies on to keep
// the files of different albums apart.
const std::string kPrivateTop(32, 'A');
const std::string kPrivateSub(32, 'B');
const std::string kPublicTop(32, 'C');
const std::string kAnn(32, '1');
const std::string kBob(32, '2');
const std::string kCid(32, '3');
const std::string kStranger(32, '4'); // a group member who is no contact
const std::string kFriends(32, '9');

// Keeps what it is given instead of uploading. The two vectors grow together, so entry i of both
// belongs to the same share.
class RecordingUploader : public IHostedInviteUploader {
public:
    void StartHostedInviteUpload(std::vector<std::string> fileGuids, HostedUploadRequest request) override
    {
        files.push_back(std::move(fileGuids));
        requests.push_back(std::move(request));
    }
    std::vector<std::vector<std::string>> files;
    std::vector<HostedUploadRequest> requests;
};

// Is not passed to the operation, which has to reach it through CurrentInstance.
class RecordingNotifier : public IAlbumContactNotifier {
public:
    void NotifyContactsIfOnline() override { ++notices; }
    int notices = 0;
};

// One row of InviteRecord as Invites reads it back.
struct StoredInvite {
    std::string inviteGuid, type, name, userGuid, email, date;
    // Starts at -1 so that a value that was never read cannot pass for the 0 a fresh invitation
    // must have.
    int sent = -1;
};

// Albums, contacts and a group on a real main database; the shares' uploads,
// notices and prompts recorded.
class AlbumShareOperationTest : public DispatchFixture {
protected:
    // Builds one private album with a sub-album, one public album, three contacts and a group of
    // four. The type flag decides how a share behaves: "0003" albums grant access to the
    // recipients, "0002" albums do not.
    void SetUp() override
    {
        DispatchFixture::SetUp();
        // The collection is published as a raw pointer while m_contacts keeps the ownership, so
        // TearDown has to take it back before the fixture is destroyed.
        ContactCollection.store(m_contacts.get());
        AddTopLevelAlbum(kPrivateTop, "Family", "0003");
        AddTopLevelAlbum(kPublicTop, "Garden", "0002");
        CT_AlbumInfo sub;
        sub.AlbumGUID.SetValue(kPrivateSub);
        sub.AlbumName.SetValue("Birthday");
        sub.AlbumTypeFlag.SetValue("0003");
        ASSERT_EQ(DB_AddRecord(&sub), 1);
        // This link is what makes Birthday a sub-album of Family, and so sends its permissions to
        // Family.
        CT_AParent link;
        link.ParentGUID.SetValue(kPrivateTop);
        link.ChildGUID.SetValue(kPrivateSub);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        // A contact goes both into the database and into the live collection. The row is written
        // first, because the record is moved into the collection afterwards and the pointer is
        // then empty.
        for (const auto& [guid, alias] : {std::pair{kAnn, "Ann"}, {kBob, "Bob"}, {kCid, "Cid"}}) {
            auto record = std::make_unique<CT_ContactBaseInfo>();
            record->UserGUID.SetValue(guid);
            record->Alias.SetValue(alias);
            ASSERT_EQ(DB_AddRecord(record.get()), 1);
            ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
        }
        // The order of the rows matters: the first test expects the group's members in the order
        // they were added here, without the stranger.
        for (const std::string& member : {kAnn, kBob, kStranger, kCid}) {
            CT_GroupToContainedContacts row;
            row.GroupGUID.SetValue(kFriends);
            row.UserGUID.SetValue(member);
            ASSERT_EQ(DB_AddRecord(&row), 1);
        }
    }

    void TearDown() override
    {
        ContactCollection.store(nullptr);
        DispatchFixture::TearDown();
    }

    // Files named after the album's last letter and their number, linked in
    // that order.
    static void AddFiles(const std::string& albumGuid, int count)
    {
        // Inserts all rows within one database call. The lambda may capture by reference because
        // the call hands back its result before AddFiles goes on; a call that yields no value
        // counts as a failure.
        const bool added = DB_Call([&albumGuid, count](CLiveDB& database) {
                               const std::unique_ptr<CDBQuery> query = database.NewQuery();
                               bool ok = query != nullptr;
                               for (int i = 0; ok && i < count; ++i) {
                                   // Just the GUID is set, with neither a folder nor the local
                                   // flag, so the album's listing keeps these files although
                                   // nothing exists on disk.
                                   CT_FileInfo file;
                                   file.FileGUID.SetValue(FileGuid(albumGuid, i));
                                   CT_AlbumToFiles link;
                                   link.AlbumGUID.SetValue(albumGuid);
                                   link.FileGUID.SetValue(FileGuid(albumGuid, i));
                                   ok = query->Insert(file) && query->Insert(link);
                               }
                               return ok;
                           }).value_or(false);
        ASSERT_TRUE(added);
    }

    // Takes the album's last character, pads with F and ends with the number, 32 characters in
    // total: file 12 of kPrivateSub is "B", 29 times "F" and "12".
    static std::string FileGuid(const std::string& albumGuid, int index)
    {
        const std::string number = std::to_string(index);
        return albumGuid.substr(31, 1) + std::string(31 - number.size(), 'F') + number;
    }

    // Returns the first column of each row, so queries that check several columns join them into
    // one string. An empty value means that the statement has no parameter, so an empty string
    // cannot be bound through this helper.
    static std::vector<std::string> Texts(const std::string& sql, const std::string& value = std::string())
    {
        return DB_Call([&sql, &value](CLiveDB& database) {
                   std::vector<std::string> texts;
                   const std::unique_ptr<CDBQuery> query = database.NewQuery();
                   if (!query || !(value.empty() ? query->OpenCursorWith(sql, {}) : query->OpenCursorWith(sql, {value})))
                       return texts;
                   bool failed = false;
                   while (query->NextRow(&failed))
                       texts.push_back(query->CursorText(0));
                   return texts;
               })
            .value_or(std::vector<std::string>());
    }

    // Reads a batch's invitations in the order they were inserted, so that they can be compared by
    // index with the recipients in the upload request.
    static std::vector<StoredInvite> Invites(const std::string& batchGuid)
    {
        return DB_Call([&batchGuid](CLiveDB& database) {
                   std::vector<StoredInvite> rows;
                   const std::unique_ptr<CDBQuery> query = database.NewQuery();
                   // The three status counters are added up so that a single 0 stands for an
                   // invitation that has not been sent or viewed yet.
                   if (!query || !query->OpenCursorWith("SELECT InviteGUID, Type, Name, UserGUID, Email, "
                                                        "InviteStatus_ActivityDate, InviteStatus_Sent + "
                                                        "InviteStatus_WebViews + InviteStatus_VadroViews FROM "
                                                        "InviteRecord WHERE BatchGUID = ? ORDER BY rowid",
                                                        {batchGuid}))
                       return rows;
                   bool failed = false;
                   while (query->NextRow(&failed))
                       rows.push_back({query->CursorText(0), query->CursorText(1), query->CursorText(2),
                                       query->CursorText(3), query->CursorText(4), query->CursorText(5),
                                       query->CursorInt(6)});
                   return rows;
               })
            .value_or(std::vector<StoredInvite>());
    }

    // The operation lives for just this call, so what the tests check afterwards must already be
    // in the database or the recorders.
    ShareOutcome Share(const std::string& albumGuid, std::vector<ShareRecipient> recipients, int allowed = 20,
                       const std::string& message = "See you!")
    {
        CAlbumShareOperation share(m_uploader, albumGuid, std::move(recipients), message, allowed);
        return share.ShareAlbum();
    }

    // The order of these members counts: each scope is declared after the object it installs, so
    // on destruction the scope goes first and the current instance never outlives its object.
    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("Contacts")};
    RecordingUploader m_uploader;
    RecordingNotifier m_notifier;
    CurrentInstance<IAlbumContactNotifier>::Scope m_notifierScope{m_notifier};
    CLiveOption m_settings;
    ScriptedPromptView m_view;
    CPrompter m_prompter{m_view, &m_settings};
    CurrentInstance<CPrompter>::Scope m_prompterScope{m_prompter};
    // The album's files are read as its listing reads them.
    TestFileObjectMaker m_fileMaker;
    CurrentInstance<IFileObjectMaker>::Scope m_fileMakerScope{m_fileMaker};
};

// The fields are kind, GUID, address and display name. A contact or group is known by its GUID, an
// address by its text, and the field that does not apply stays empty.
const ShareRecipient kAnnRow{ShareRecipientKind::Contact, kAnn, "", "Ann"};
const ShareRecipient kFriendsRow{ShareRecipientKind::Group, kFriends, "", "Friends"};
const ShareRecipient kMailRow{ShareRecipientKind::Email, "", "dora@example.org", "dora@example.org"};

// Follows one share through every table it touches. Three rows go in and four invitations come
// out, because the group is broken up into its members.
TEST_F(AlbumShareOperationTest, PrivateSubAlbumSharedWithContactGroupAndAddressIsStoredThenHandedOver)
{
    AddFiles(kPrivateSub, 3);
    ASSERT_EQ(Share(kPrivateSub, {kAnnRow, kFriendsRow, kMailRow}, 20, "See you!"), ShareOutcome::Shared);

    // Access on the top-level album only, for the listed contact and group.
    EXPECT_TRUE(Texts("SELECT PermitGUID FROM APermit WHERE AlbumGUID = ?", kPrivateSub).empty());
    // Group access is a single row with IsGroup set, not one per member. Bob and Cid therefore
    // have no rows of their own.
    EXPECT_EQ(Texts("SELECT PermitGUID || ':' || IsGroup FROM APermit WHERE AlbumGUID = ? ORDER BY PermitGUID",
                    kPrivateTop),
              (std::vector<std::string>{kAnn + ":0", kFriends + ":1"}));
    EXPECT_EQ(m_notifier.notices, 1);

    // Ann is listed and in the group: one record; the stranger is dropped.
    ASSERT_EQ(m_uploader.requests.size(), 1U);
    // Refers into the recorder's vector, so it must not be used after the second share below: that
    // adds a request and may move the elements.
    const HostedUploadRequest& request = m_uploader.requests.front();
    const std::vector<StoredInvite> invites = Invites(request.inviteCoupon);
    ASSERT_EQ(invites.size(), 4U);
    ASSERT_EQ(request.recipients.size(), 4U);
    // Joining with || also checks for nulls, since one null column would make the whole string
    // null. The rating and the URL are empty strings, hence the three bars after the album name.
    const std::vector<std::string> batches =
        Texts("SELECT BatchGUID || '|' || BatchDate || '|' || InviteType || '|' || BatchStatus || '|' || "
              "InviteMediaType || '|' || AlbumGUID || '|' || AlbumName || '|' || AlbumRatingFlag || '|' || "
              "WebURL || '|' || length(PersonalMsg) FROM InviteBatch");
    ASSERT_EQ(batches.size(), 1U);
    // "See you!" has 8 characters, and the zero makes 9. SQLite's length() stops before a zero in
    // text and would give 8, so the message has to be stored as a blob.
    EXPECT_EQ(batches.front(), request.inviteCoupon + "|" + invites.front().date + "|0001|0001|0001|" + kPrivateSub +
                                   "|Birthday|||9") << "the message is stored with its terminating zero";

    // The rows listed directly come first, Ann and then the address, followed by the group's
    // members who are not there yet. Kind 1 marks a plain address, 0 a contact.
    const std::vector<std::pair<std::string, int>> expected{{kAnn, 0}, {"dora@example.org", 1}, {kBob, 0}, {kCid, 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const HostedUploadRecipient& recipient = request.recipients[i];
        const StoredInvite& invite = invites[i];
        EXPECT_EQ(recipient.address, expected[i].first);
        EXPECT_EQ(recipient.kind, expected[i].second);
        // The coupon must be the stored row's own GUID, as it is what links a sent invitation to
        // its record.
        EXPECT_EQ(recipient.coupon, invite.inviteGuid);
        EXPECT_EQ(invite.type, recipient.kind == 1 ? "0001" : "0002");
        EXPECT_EQ(invite.userGuid, recipient.kind == 1 ? "" : recipient.address);
        EXPECT_EQ(invite.email, recipient.kind == 1 ? recipient.address : "");
        EXPECT_EQ(invite.sent, 0);
    }
    EXPECT_EQ(invites[2].name, "Bob");
    EXPECT_EQ(request.personalMessage, "See you!");
    EXPECT_EQ(request.inviteType, "0001");
    EXPECT_EQ(request.secondInviteType, "0001");
    EXPECT_EQ(request.albumGuid, kPrivateSub);
    EXPECT_EQ(request.albumName, "Birthday");
    EXPECT_EQ(request.mediaCount, 3);
    EXPECT_EQ(m_uploader.files.front(),
              (std::vector<std::string>{FileGuid(kPrivateSub, 0), FileGuid(kPrivateSub, 1), FileGuid(kPrivateSub, 2)}));

    // A second share keeps the permissions it found.
    ASSERT_EQ(Share(kPrivateTop, {kAnnRow}), ShareOutcome::Shared);
    EXPECT_EQ(Texts("SELECT PermitGUID FROM APermit WHERE AlbumGUID = ?", kPrivateTop).size(), 2U);
}

// A public album needs no permission rows, and without a new permission there is nothing to notify
// contacts about. The invite type "0000" goes into both the request and the stored batch, while
// the second type stays "0001" as for a private album.
TEST_F(AlbumShareOperationTest, PublicAlbumGrantsNothingAndSendsNoAlbumUpdate)
{
    ASSERT_EQ(Share(kPublicTop, {kAnnRow, kFriendsRow}), ShareOutcome::Shared);
    EXPECT_TRUE(Texts("SELECT PermitGUID FROM APermit").empty());
    EXPECT_EQ(m_notifier.notices, 0);
    ASSERT_EQ(m_uploader.requests.size(), 1U);
    EXPECT_EQ(m_uploader.requests.front().inviteType, "0000");
    EXPECT_EQ(m_uploader.requests.front().secondInviteType, "0001");
    EXPECT_EQ(Texts("SELECT InviteType FROM InviteBatch"), std::vector<std::string>{"0000"});
}

// A limit of 0 or more is a number of files, a negative one a percentage of the album: 20 of 50
// files uploads 20, -50 of 7 uploads 3 and -100 uploads all 50. A single file at -50 is still
// uploaded, whereas -1 of 7 gives none.
TEST_F(AlbumShareOperationTest, UploadLimitChoosesTheFirstFilesOfTheAlbum)
{
    struct Case {
        int allowed;
        int files;
        std::size_t uploaded;
    };
    const Case cases[] = {{20, 7, 7}, {20, 50, 20}, {-50, 7, 3}, {-50, 1, 1}, {-50, 0, 0},
                          {-1, 7, 0}, {0, 7, 0},    {-100, 50, 50}};
    int album = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.allowed) + " on " + std::to_string(c.files));
        // A new album per case keeps the file counts apart. The index must stay a single digit for
        // the GUID to be 32 characters long, which holds for the eight cases.
        const std::string guid = std::string(31, 'D') + std::to_string(album++);
        AddTopLevelAlbum(guid, "limit", "0002");
        AddFiles(guid, c.files);
        // Cleared so that front() below is this case's share and not the first one's.
        m_uploader.files.clear();
        m_uploader.requests.clear();
        ASSERT_EQ(Share(guid, {kMailRow}, c.allowed), ShareOutcome::Shared);
        ASSERT_EQ(m_uploader.files.size(), 1U) << "the invitations go out also without files";
        const std::vector<std::string>& chosen = m_uploader.files.front();
        ASSERT_EQ(chosen.size(), c.uploaded);
        for (std::size_t i = 0; i < chosen.size(); ++i)
            EXPECT_EQ(chosen[i], FileGuid(guid, static_cast<int>(i)));
        // The media count tells recipients how large the album is, so it is the full number and
        // not the uploaded one: 50 where 20 are sent.
        EXPECT_EQ(m_uploader.requests.front().mediaCount, c.files);
    }
    // The product of the two numbers is 4 * 10^18, far beyond a 32-bit int, yet the result has to
    // stay at the number of files.
    EXPECT_EQ(CAlbumShareOperation::UploadLimit(-2000000000, 2000000000), 2000000000) << "no overflow";
}

// A file gone from a folder that is there is purged as the album's listing
// purges it: the share neither counts nor uploads it.
TEST_F(AlbumShareOperationTest, FilesGoneFromTheirFolderAreNeitherCountedNorUploaded)
{
    AddFiles(kPublicTop, 2); // others' files, listed as they are
    const std::filesystem::path folder = m_home.path() / "media";
    // The folder must exist, since the purge applies to files missing from a folder that is there.
    std::filesystem::create_directories(folder);
    std::string pathGuid;
    ASSERT_TRUE(DB_GetPathGuid(folder.string() + "/", pathGuid));
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // share looks for it.
    std::ofstream(folder / "here.jpg") << "bytes";
    const std::string here(32, '5');
    const std::string gone(32, '6');
    ASSERT_TRUE(DB_Call([&](CLiveDB& database) {
                    const std::unique_ptr<CDBQuery> query = database.NewQuery();
                    bool ok = query != nullptr;
                    // The missing file is linked before the present one, so its removal leaves a
                    // gap in the middle of the list that the upload has to close up.
                    for (const auto& [guid, name] : {std::pair{gone, "gone.jpg"}, std::pair{here, "here.jpg"}}) {
                        CT_FileInfo file;
                        file.FileGUID.SetValue(guid);
                        file.PathGUID.SetValue(pathGuid);
                        file.Name.SetValue(name);
                        // Together with the path GUID this makes the listing look for the file on
                        // disk, unlike the two files from AddFiles.
                        file.IsLocalFile.Set(true);
                        CT_AlbumToFiles link;
                        link.AlbumGUID.SetValue(kPublicTop);
                        link.FileGUID.SetValue(guid);
                        ok = ok && query->Insert(file) && query->Insert(link);
                    }
                    return ok;
                }).value_or(false));

    ASSERT_EQ(Share(kPublicTop, {kMailRow}), ShareOutcome::Shared);
    ASSERT_EQ(m_uploader.requests.size(), 1U);
    // Two files without a folder and here.jpg; gone.jpg is missing from the count as well as from
    // the upload.
    EXPECT_EQ(m_uploader.requests.front().mediaCount, 3);
    EXPECT_EQ(m_uploader.files.front(), (std::vector<std::string>{FileGuid(kPublicTop, 0), FileGuid(kPublicTop, 1), here}));
    EXPECT_TRUE(Texts("SELECT FileGUID FROM AlbumToFiles WHERE FileGUID = ?", gone).empty()) << "purged";
}

// A share is all or nothing. One invitation that cannot be stored must take back the batch, the
// other invitations and the permissions granted with it, and the user gets one message naming the
// album.
TEST_F(AlbumShareOperationTest, InvitationsThatCannotBeStoredAreNeitherKeptNorHandedOver)
{
    // The group was given access before; Ann gets it with this share.
    CT_APermit earlier;
    earlier.AlbumGUID.SetValue(kPrivateTop);
    earlier.PermitGUID.SetValue(kFriends);
    earlier.IsGroup.Set(true);
    ASSERT_EQ(DB_AddRecord(&earlier), 1);
    // The permissions and the batch row go in, then the address's row fails.
    ASSERT_TRUE(DB_Call([](CLiveDB& database) {
                    // Contacts are stored with an empty address, so the trigger lets Ann's row in
                    // and stops at the plain address. ABORT undoes just the failing statement, so
                    // the rows written before it disappear only if the share rolls back its own
                    // transaction.
                    return database.NewQuery()->Execute("CREATE TRIGGER refuse BEFORE INSERT ON InviteRecord WHEN "
                                                      "NEW.Email <> '' BEGIN SELECT RAISE(ABORT, 'full'); END");
                }).value_or(false));
    EXPECT_EQ(Share(kPrivateTop, {kAnnRow, kFriendsRow, kMailRow}), ShareOutcome::NotWritten);
    EXPECT_TRUE(m_uploader.requests.empty());
    EXPECT_EQ(m_notifier.notices, 0);
    EXPECT_TRUE(Texts("SELECT BatchGUID FROM InviteBatch").empty());
    EXPECT_TRUE(Texts("SELECT InviteGUID FROM InviteRecord").empty());
    // Ann's new permission is gone, but the group's row was there before the share began and must
    // not be removed with it.
    EXPECT_EQ(Texts("SELECT PermitGUID FROM APermit"), std::vector<std::string>{kFriends})
        << "no access without its invitation; the earlier grant stays";
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown.front().stringId, IDS_INVITES_NOT_WRITTEN);
    EXPECT_EQ(m_view.shown.front().args, std::vector<std::string>{"Family"});
}

// The GUID belongs to no album in the database. The share ends before its first write and, unlike
// a failed write, without a message to the user.
TEST_F(AlbumShareOperationTest, VanishedAlbumWritesNothing)
{
    EXPECT_EQ(Share(std::string(32, 'E'), {kAnnRow, kMailRow}), ShareOutcome::NoAlbum);
    EXPECT_TRUE(m_uploader.requests.empty());
    EXPECT_TRUE(Texts("SELECT BatchGUID FROM InviteBatch").empty());
    EXPECT_TRUE(Texts("SELECT PermitGUID FROM APermit").empty());
    EXPECT_TRUE(m_view.shown.empty());
}

} // namespace album_share_operation_test
