// "Share!" in the quick share dialog, offscreen, for a private album of
// 10,000 files and 100 contacts, five groups of 40 other contacts and 100
// addresses, with a message: the time from the click to the hosted upload's
// hand-over (access granted on the album, groups expanded, the invitation
// batch, its 400 records and the message stored), beside plain sqlite3
// writing the same batch, record and permit rows in one transaction: same
// tables, same indexes, same connection settings, prepared statements with
// bound values. The profile's rows are made beforehand and not timed. Each
// side is the fastest of kRuns runs on fresh files.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/quick_share_bench
#include "bench/PlainSqlite.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "imaging/AlbumFileObjectMaker.h"
#include "tests/support/ScriptedPromptView.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/IHostedInviteUploader.h"
#include "ui/people/windows/QuickShareDlg.h"
#include "ui/people/windows/QuickSharePickers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using BenchClock = std::chrono::steady_clock;

constexpr int kFiles = 10000;
constexpr int kContacts = 100;
constexpr int kGroups = 5;
constexpr int kGroupSize = 40;
constexpr int kAddresses = 100;
constexpr int kRecords = kContacts + kGroups * kGroupSize + kAddresses;
constexpr int kRuns = 5;
const std::string kAlbum(32, 'A');
const char* const kMessage = "Our trip, all of it. See you soon!";

double Seconds(BenchClock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

std::string ContactGuid(int index)
{
    return FormatString("C%031d", index);
}

std::string GroupGuid(int index)
{
    return FormatString("G%031d", index);
}

// The picked rows: the contacts listed one by one, the groups (whose members
// are the other contacts) and the addresses.
std::vector<ShareRecipient> PickedContacts()
{
    std::vector<ShareRecipient> rows;
    for (int i = 0; i < kContacts; ++i)
        rows.push_back({ShareRecipientKind::Contact, ContactGuid(i), "", "Contact " + std::to_string(i)});
    for (int g = 0; g < kGroups; ++g)
        rows.push_back({ShareRecipientKind::Group, GroupGuid(g), "", "Group " + std::to_string(g)});
    return rows;
}

std::vector<ShareRecipient> PickedAddresses()
{
    std::vector<ShareRecipient> rows;
    for (int i = 0; i < kAddresses; ++i)
        rows.push_back({ShareRecipientKind::Email, "", FormatString("friend%d@example.org", i),
                        "Friend " + std::to_string(i)});
    return rows;
}

class Pickers : public IQuickSharePickers {
public:
    std::vector<ShareRecipient> PickEmailRecipients(QWidget*) override { return PickedAddresses(); }
    std::vector<ShareRecipient> PickContacts(QWidget*) override { return PickedContacts(); }
    bool ShowProfileOptions(QWidget*) override { return false; }
};

// The hand-over's moment and what was handed over.
class HandOverClock : public IHostedInviteUploader {
public:
    void StartHostedInviteUpload(std::vector<std::string> fileGuids, HostedUploadRequest request) override
    {
        at = BenchClock::now();
        files = fileGuids.size();
        recipients = request.recipients.size();
    }
    BenchClock::time_point at;
    std::size_t files = 0;
    std::size_t recipients = 0;
};

// The album, its files, the contacts and the groups' member lists, in one
// command; every contact is also a live object, as in a signed-in session.
void FillProfile(CBaseCollection& contacts)
{
    Check(DB_Call([](CLiveDB& database) {
              const std::unique_ptr<CDBQuery> query = database.NewQuery();
              if (!query)
                  return false;
              CT_AlbumInfo album;
              album.AlbumGUID.SetValue(kAlbum);
              album.AlbumName.SetValue("Trip");
              album.AlbumTypeFlag.SetValue("0003");
              album.AlbumRatingFlag.SetValue("0001");
              album.AlbumIsLocal.Set(true);
              CT_AParent top;
              top.ParentGUID.SetValue(kAlbumRootGuid);
              top.ChildGUID.SetValue(kAlbum);
              bool ok = query->Insert(album) && query->Insert(top);
              for (int i = 0; ok && i < kFiles; ++i) {
                  CT_FileInfo file;
                  file.FileGUID.SetValue(FormatString("F%031d", i));
                  file.Name.SetValue("IMG_" + std::to_string(i) + ".jpg");
                  file.ContentTypeFlag.SetValue("0001");
                  file.IsLocalFile.Set(true);
                  CT_AlbumToFiles link;
                  link.AlbumGUID.SetValue(kAlbum);
                  link.FileGUID.SetValue(file.FileGUID.GetValue());
                  ok = query->Insert(file) && query->Insert(link);
              }
              for (int g = 0; ok && g < kGroups; ++g) {
                  for (int m = 0; ok && m < kGroupSize; ++m) {
                      CT_GroupToContainedContacts member;
                      member.GroupGUID.SetValue(GroupGuid(g));
                      member.UserGUID.SetValue(ContactGuid(kContacts + g * kGroupSize + m));
                      ok = query->Insert(member);
                  }
              }
              return ok;
          }).value_or(false),
          "the profile's rows");
    for (int i = 0; i < kContacts + kGroups * kGroupSize; ++i) {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(ContactGuid(i));
        record->Alias.SetValue("Contact " + std::to_string(i));
        Check(DB_AddRecord(record.get()) == 1, "a contact");
        Check(AddRecordObject<CLiveContactObject>(contacts, std::move(record)) >= 0, "a contact's object");
    }
}

// The options as the program registers them, the share's questions turned
// off so that they answer at once, as for a member who ticked them away.
void RegisterOptions(CLiveOption& settings)
{
    for (const auto& [name, value] :
         {std::pair{"UploadPublicCheck", 0U}, {"UploadPrivateCheck", 0U}, {"UploadPrivateCheckSub", 0U},
          {"KeepShareMessage", 0U}, {"SharingEmptyAlbumWarning", 0U}, {"UploadProfileCheck", 0U},
          {"ShowHostedUploadHelper", 0U}, {"AllowedImagesPerAlbum", 50U}, {"NumDaysHosted", 30U},
          {"PrivateAlbumsUsed", 0U}, {"PrivateAlbumsRemaining", 10U}, {"PublicAlbumsUsed", 0U},
          {"PublicAlbumsRemaining", 10U}})
        settings.RegisterDWORD(name, "Application", value, false);
    settings.RegisterString("LastSelectedAlbumGuid", "Application", "", false);
}

struct Click {
    double handOver = 0;
    double whole = 0;
};

Click ThroughTheDialog(const std::string& folder)
{
    const CProfileDatabases databases;
    Check(OpenDatabases(folder) && StartDatabaseDispatch(), "opening the databases");
    const std::unique_ptr<CSelfManagedCollection> contacts{CSelfManagedCollection::Create("Contacts")};
    ContactCollection.store(contacts.get());
    FillProfile(*contacts);

    CLiveOption settings;
    RegisterOptions(settings);
    tulk::test::ScriptedPromptView view;
    CPrompter prompter(view, &settings);
    const CurrentInstance<CPrompter>::Scope prompterScope(prompter);
    CAlbumFileObjectMaker files;
    const CurrentInstance<IFileObjectMaker>::Scope filesScope(files);
    Pickers pickers;
    HandOverClock uploads;

    Click click;
    {
        CQuickShareDlg dialog(nullptr, pickers, uploads, &settings, [] {
            UploadCapacity capacity;
            capacity.allowedMediaPerAlbum = 50;
            return std::optional<UploadCapacity>(capacity);
        });
        dialog.InitDialog();
        dialog.SetAlbum(kAlbum);
        dialog.OnCommand(CQuickShareDlg::IDC_ADD_CONTACTS);
        dialog.OnCommand(CQuickShareDlg::IDC_ADD_EMAIL);
        qobject_cast<QPlainTextEdit*>(GetDlgItem(dialog, CQuickShareDlg::IDC_MESSAGE))
            ->setPlainText(QString::fromUtf8(kMessage));
        auto* const share = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, CQuickShareDlg::IDC_SHARE));
        Check(share != nullptr, "finding \"Share!\"");

        const auto start = BenchClock::now();
        share->click();
        const auto end = BenchClock::now();
        Check(uploads.recipients == static_cast<std::size_t>(kRecords) && uploads.files == 50, "the hand-over");
        click.handOver = Seconds(uploads.at - start);
        click.whole = Seconds(end - start);
    }
    const std::size_t stored = DB_Call([](CLiveDB& database) {
                                   const std::unique_ptr<CDBQuery> query = database.NewQuery();
                                   bool failed = false;
                                   if (!query ||
                                       !query->OpenCursorWith("SELECT (SELECT count(*) FROM InviteRecord) + "
                                                              "(SELECT count(*) FROM APermit)",
                                                              {}) ||
                                       !query->NextRow(&failed))
                                       return std::size_t{0};
                                   return static_cast<std::size_t>(std::stoul(query->CursorText(0)));
                               }).value_or(0);
    Check(stored == static_cast<std::size_t>(kRecords + kContacts + kGroups), "the stored rows");
    ContactCollection.store(nullptr);
    return click;
}

// The same rows as the share writes, with plain sqlite3.
double PlainSqliteRows(const std::string& path, const std::vector<std::string>& indexes)
{
    PlainSqlite db(path);
    const CT_InviteBatch batchRow;
    const CT_InviteRecord recordRow;
    const CT_APermit permitRow;
    db.CreateTables({&batchRow, &recordRow, &permitRow}, indexes);
    sqlite3_stmt* const addBatch = db.PrepareInsert(batchRow);
    sqlite3_stmt* const addRecord = db.PrepareInsert(recordRow);
    sqlite3_stmt* const addPermit = db.PrepareInsert(permitRow);
    sqlite3_stmt* const setMessage = db.Prepare("UPDATE InviteBatch SET PersonalMsg = ? WHERE BatchGUID = ?");

    const auto start = BenchClock::now();
    const std::string batchGuid = CreateGuidString();
    const std::string date = GetUtcTimestampNow();
    db.Exec("BEGIN");
    for (const ShareRecipient& row : PickedContacts()) {
        CT_APermit permit;
        permit.AlbumGUID.SetValue(kAlbum);
        permit.PermitGUID.SetValue(row.guid);
        permit.IsGroup.Set(row.kind == ShareRecipientKind::Group);
        BindRecord(addPermit, permit);
        db.Step(addPermit);
    }
    CT_InviteBatch batch;
    batch.BatchGUID.SetValue(batchGuid);
    batch.BatchDate.SetValue(date);
    batch.InviteType.SetValue("0001");
    batch.BatchStatus.SetValue("0001");
    batch.InviteMediaType.SetValue("0001");
    batch.AlbumGUID.SetValue(kAlbum);
    batch.AlbumName.SetValue("Trip");
    batch.AlbumRatingFlag.SetValue("0001");
    BindRecord(addBatch, batch);
    db.Step(addBatch);
    for (int i = 0; i < kRecords; ++i) {
        const bool byEmail = i >= kContacts + kGroups * kGroupSize;
        CT_InviteRecord record;
        record.BatchGUID.SetValue(batchGuid);
        record.InviteGUID.SetValue(CreateGuidString());
        record.Type.SetValue(byEmail ? "0001" : "0002");
        record.Name.SetValue("Contact " + std::to_string(i));
        record.UserGUID.SetValue(byEmail ? std::string() : ContactGuid(i));
        record.Email.SetValue(byEmail ? FormatString("friend%d@example.org", i) : std::string());
        record.InviteStatus_ActivityDate.SetValue(date);
        BindRecord(addRecord, record);
        db.Step(addRecord);
    }
    (void)sqlite3_bind_blob(setMessage, 1, kMessage, static_cast<int>(std::char_traits<char>::length(kMessage)) + 1,
                            SQLITE_TRANSIENT);
    BindText(setMessage, 2, batchGuid);
    db.Step(setMessage);
    db.Exec("COMMIT");
    return Seconds(BenchClock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GetUiTheme().Init();
    const std::optional<std::filesystem::path> made = MakeBenchFolder();
    if (!made)
        return 1;
    const std::filesystem::path folder = *made;
    double whole = 1e9;
    const RaceTimes times = RaceAgainstPlainSqlite(
        folder, kRuns, CLiveDB().GetFileName(), {"InviteBatch", "InviteRecord", "APermit"},
        [&whole](const std::string& runFolder) {
            const Click click = ThroughTheDialog(runFolder);
            whole = std::min(whole, click.whole);
            return PhaseTimes{click.handOver};
        },
        [](const std::string& plainFile, const std::vector<std::string>& indexes) {
            return PhaseTimes{PlainSqliteRows(plainFile, indexes)};
        });
    std::printf("\"Share!\" of a private album of %d files with %d contacts, %d groups of %d and %d addresses "
                "(%d invitation records, %d permits), fastest of %d runs (%zu indexes on the plain side)\n",
                kFiles, kContacts, kGroups, kGroupSize, kAddresses, kRecords, kContacts + kGroups, kRuns,
                times.indexes.size());
    PrintRace("quick share", {"click to hand-over"}, times);
    std::printf("  %-36s %10.4f s\n", "click to the dialog closed", whole);
    std::filesystem::remove_all(folder);
    return 0;
}
