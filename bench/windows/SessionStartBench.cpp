// Times every start and stop step of the per-user session for a profile of
// 20,000 files and 2,000 contacts, and beside it plain sqlite3 opening the
// same three database files and reading the same contacts, in the same run.
// Each is run kRuns times; the fastest run of each step counts, so that a
// busy machine disturbs the comparison less.
// Run by hand: build/bench/session_start_bench
#include "app/AppServices.h"
#include "app/VadroApp.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/windows/NullAppServices.h"

#include <QApplication>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 20000;
constexpr int kContacts = 2000;
constexpr int kRuns = 5;
constexpr const char* kProfile = "0123456789ABCDEF0123456789ABCDEF";

class QuietPrompt : public IAppPrompt {
public:
    void ShowMessage(unsigned stringId) override { std::fprintf(stderr, "message %u\n", stringId); }
    void ShowMessageText(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool ChooseUserProfile(std::string&, bool) override { return false; }
};

std::string Guid(int index)
{
    char text[33];
    std::snprintf(text, sizeof text, "%032X", index);
    return text;
}

bool FillProfile()
{
    for (int i = 0; i < kFiles; ++i) {
        CT_FileInfo file;
        file.FileGUID.SetValue(Guid(i));
        file.PathGUID.SetValue(Guid(i / 100));
        file.Name.SetValue("IMG_" + std::to_string(i) + ".jpg");
        file.Type.SetValue(".jpg");
        file.Size.SetValue(1000000 + i);
        file.ContentTypeFlag.SetValue("0001");
        if (DB_AddRecord(&file) != 1)
            return false;
    }
    for (int i = 0; i < kContacts; ++i) {
        CT_ContactBaseInfo contact;
        contact.UserGUID.SetValue(Guid(0x100000 + i));
        contact.Username.SetValue("member" + std::to_string(i));
        contact.Alias.SetValue("Member " + std::to_string(i));
        contact.StatusFlag.SetValue("0001");
        contact.ThemToMeTypeFlag.SetValue(i % 2 ? "0005" : "0001");
        if (DB_AddRecord(&contact) != 1)
            return false;
    }
    return WaitForDatabaseIdle();
}

double PlainSqlite(const std::filesystem::path& folder)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<sqlite3*> handles;
    for (const char* name : {"QORV_20.DB", "QORV_20_THM.DB", "QORV_20_CHE.DB"}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((folder / name).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "cannot open %s\n", name);
        handles.push_back(db);
    }
    sqlite3_stmt* statement = nullptr;
    int rows = 0;
    if (sqlite3_prepare_v2(handles[0], "SELECT * FROM ContactBaseInfo", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                (void)sqlite3_column_text(statement, c);
            ++rows;
        }
    }
    sqlite3_finalize(statement);
    for (sqlite3* db : handles)
        sqlite3_close(db);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows != kContacts)
        std::fprintf(stderr, "read %d contacts\n", rows);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "tulk-session-bench";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ::setenv("PROJECTTULK_HOME", home.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);

    QuietPrompt prompt;
    tulk::test::NullAppServices services;
    CVadroApp app(prompt, services);
    app.LoadRegistryPaths();
    if (!app.InitProcessServices() || !app.StartUserSession(kProfile) || !FillProfile()) {
        std::fprintf(stderr, "the profile could not be made\n");
        return 1;
    }
    app.StopUserSession();
    const std::filesystem::path folder = app.GetUserDataFolder(kProfile);

    std::vector<std::string> order;
    std::map<std::string, double> fastest;
    app.SessionSteps().SetStepTimer([&](const std::string& step, double seconds) {
        if (!fastest.contains(step)) {
            order.push_back(step);
            fastest[step] = seconds;
        }
        fastest[step] = std::min(fastest[step], seconds);
    });
    double plain = 1e9;
    double wholeStart = 1e9;
    double wholeStop = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        if (!app.StartUserSession(kProfile))
            return 1;
        wholeStart = std::min(wholeStart, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        app.StopUserSession();
        wholeStop = std::min(wholeStop, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        plain = std::min(plain, PlainSqlite(folder));
    }
    std::printf("profile: %d files, %d contacts; fastest of %d runs\n", kFiles, kContacts, kRuns);
    for (const std::string& step : order)
        std::printf("  %-28s %10.3f ms\n", step.c_str(), fastest[step] * 1000);
    std::printf("session start (all steps)     %10.3f ms\n", wholeStart * 1000);
    std::printf("session stop (all steps)      %10.3f ms\n", wholeStop * 1000);
    std::printf("sqlite3: open three files and read the contacts %10.3f ms\n", plain * 1000);
    app.ShutdownApplication();
    std::filesystem::remove_all(home);
    return 0;
}
