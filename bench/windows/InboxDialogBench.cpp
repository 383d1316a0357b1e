// Opens the inbox window over 10,000 items (six kinds from 200 senders, a
// tenth of them read) up to its first painted frame: the rows read from the
// profile's database, made, sorted newest first and painted offscreen.
// The database read alone is timed too. Beside it, plain sqlite3 reads the same rows (SELECT of every column of
// InBox from a file holding them). Prints each time and the ratio; each is
// the fastest of kRuns runs, so that a busy machine disturbs them less.
// Run by hand: build/bench/inbox_dialog_bench
#include "bench/PlainSqlite.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/inbox/CacheInbox.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/ProfileDatabases.h"
#include "database/tables/Tables.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/InboxDlgHost.h"
#include "ui/people/windows/NewInboxDlg.h"

#include <QApplication>
#include <QPixmap>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kItems = 10000;
constexpr int kRuns = 3;

std::string Guid(const char* prefix, int index)
{
    char text[33];
    std::snprintf(text, sizeof text, "%s%024d", prefix, index);
    return text;
}

void FillItem(CT_InBox& item, int index)
{
    static const char* const kinds[] = {"0001", "1501", "1505", "0014", "0013", "0011"};
    char date[32];
    std::snprintf(date, sizeof date, "2026%02d%02d %02d:%02d:%02d", 1 + index % 12, 1 + index % 28, index % 24,
                  (index / 24) % 60, (index * 7) % 60);
    item.ArrivalDate.SetValue(date);
    item.UniGuid.SetValue(Guid("1B0C5E11", index));
    item.SenderCouponGUID.SetValue(Guid("C0C0C0C0", index));
    item.TypeFlag.SetValue(kinds[index % 6]);
    item.ReadStatus.SetValue(index % 10 == 0 ? "0003" : "0002");
    item.SenderClientGUID.SetValue(Guid("5E4DE400", index % 200));
    item.SenderMachineGUID.SetValue(Guid("3AC41E00", index % 200));
    item.SenderUserName.SetValue("member" + std::to_string(index % 200));
    item.SenderAlias.SetValue("Member " + std::to_string(index % 200));
    item.SenderContentGUID.SetValue(Guid("A1B0A1B0", index));
    item.SenderContentName.SetValue("Holiday " + std::to_string(index) + ".jpg");
    item.SenderContentType.SetValue("0009");
    item.SenderContentRating.SetValue("0001");
    item.WebURLLink.SetValue("https://albums.test/" + std::to_string(index));
    item.WebURLName.SetValue("");
    item.ServerCoupon.SetValue("");
}

class NoHost : public IInboxDlgHost {
public:
    bool CheckSignedIn() override { return false; }
    bool SendClaimCoupon(const std::string&, const std::string&, const std::string&, const std::string&,
                         const std::string&) override
    {
        return false;
    }
    void BrowseToInvitedAlbum(const std::string&, const std::string&) override {}
    void OpenChat(const std::string&) override {}
};

double InboxToFirstFrame()
{
    NoHost host;
    const auto start = std::chrono::steady_clock::now();
    CNewInboxDlg dialog(host);
    dialog.InitDialog();
    const QPixmap frame = dialog.grab();
    const double seconds = SecondsSince(start);
    CheckOrExit(!frame.isNull() && dialog.List().topLevelItemCount() == kItems, "the inbox's rows");
    return seconds;
}

// The rows read through the database layer alone, as the window reads them.
double FetchAlone()
{
    const auto start = std::chrono::steady_clock::now();
    CCacheInbox inbox;
    CheckOrExit(DB_FetchInbox(&inbox) == 1 && inbox.Map().GetCount() == kItems, "the fetch");
    return SecondsSince(start);
}

// Every column of every row, as the program's records take them.
double PlainSelect(const std::string& path)
{
    std::filesystem::remove(path);
    PlainSqlite db(path);
    const CT_InBox columns;
    db.Exec(columns.GetCreateTableSQL());
    sqlite3_stmt* const insert = db.PrepareInsert(columns);
    db.Exec("BEGIN");
    for (int i = 0; i < kItems; ++i) {
        CT_InBox item;
        FillItem(item, i);
        BindRecord(insert, item);
        db.Step(insert);
    }
    db.Exec("COMMIT");

    sqlite3_stmt* const select = db.Prepare("SELECT * FROM InBox");
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> values;
    while (sqlite3_step(select) == SQLITE_ROW)
        for (int column = 0; column < sqlite3_column_count(select); ++column)
            values.push_back(ColumnText(select, column));
    const double seconds = SecondsSince(start);
    CheckOrExit(values.size() == static_cast<std::size_t>(kItems * columns.GetFieldCount()), "the plain read");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    GetUiTheme().Init();
    const std::optional<std::filesystem::path> folder = MakeBenchFolder();
    CheckOrExit(folder.has_value(), "the temporary folder");

    double inbox = 0;
    double fetch = 0;
    double plain = 0;
    {
        const CProfileDatabases databases;
        CheckOrExit(OpenDatabases(folder->string()) && StartDatabaseDispatch(), "opening the databases");
        InitBlockedContactCache(); // as the user's session does
        for (int i = 0; i < kItems; ++i) {
            CT_InBox item;
            FillItem(item, i);
            CheckOrExit(DB_AddRecord(&item) == 1, "an inbox row");
        }
        for (int run = 0; run < kRuns; ++run) {
            const double seconds = InboxToFirstFrame();
            inbox = run == 0 ? seconds : std::min(inbox, seconds);
            const double read = FetchAlone();
            fetch = run == 0 ? read : std::min(fetch, read);
            const double select = PlainSelect((*folder / "plain.db").string());
            plain = run == 0 ? select : std::min(plain, select);
        }
    }
    std::filesystem::remove_all(*folder);

    std::printf("inbox window, %d items, fastest of %d runs\n", kItems, kRuns);
    std::printf("  inbox opened to its first frame  %8.2f ms\n", inbox * 1000);
    std::printf("  of which the database read       %8.2f ms\n", fetch * 1000);
    std::printf("  plain sqlite3 SELECT of the rows %8.2f ms\n", plain * 1000);
    std::printf("  ratio, window to plain SELECT    %8.1fx\n", inbox / plain);
    std::printf("  ratio, database read to SELECT   %8.1fx\n", fetch / plain);
    return 0;
}
