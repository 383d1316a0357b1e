#include "adbanner/support/RegistrySettings.h"
#include "adbanner/support/StringUtils.h"
#include "tests/update/UpdateFixture.h"
#include "update/aku10.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tulk::test;

constexpr const char* kSession = "InstallSession";

// What the callbacks were told, in order: "(status, a, b)" each.
class Reports {
public:
    static void Download(int32_t status, int32_t done, int32_t total, void* context)
    {
        static_cast<Reports*>(context)->Add(status, done, total, nullptr);
    }
    static void Install(int32_t status, int32_t index, int32_t count, const AkuWideChar* title, void* context)
    {
        static_cast<Reports*>(context)->Add(status, index, count, title);
    }

    // Waits (bounded) for a report of one of these statuses.
    bool WaitFor(std::initializer_list<int> statuses)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const std::string& line : m_lines) {
                for (const int status : statuses) {
                    if (line.rfind("(" + std::to_string(status) + ",", 0) == 0)
                        return true;
                }
            }
            return false;
        });
    }
    std::vector<std::string> Lines()
    {
        const std::lock_guard lock(m_lock);
        return m_lines;
    }
    // The lines without the progress reports.
    std::vector<std::string> Statuses()
    {
        std::vector<std::string> kept;
        for (const std::string& line : Lines()) {
            if (line.rfind("(1,", 0) != 0)
                kept.push_back(line);
        }
        return kept;
    }

private:
    void Add(int32_t status, int32_t a, int32_t b, const AkuWideChar* title)
    {
        // Told under the lock: once the waiter has it back, the last report
        // has let go of this object, which the waiter may then destroy.
        const std::lock_guard lock(m_lock);
        m_lines.push_back("(" + std::to_string(status) + ", " + std::to_string(a) + ", " + std::to_string(b) +
                          (title ? ") " + toNarrow(title) : ")"));
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

class UpdateInstallerTest : public UpdateFixture {
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        // The cache file of the session lies outside the temporary folder.
        ConfigureSession(kSession, "");
        ASSERT_EQ(akuInit(&m_handle, kSession), AKU_OK);
        m_list = akuAllocateProductUpdateList();
    }
    void TearDown() override
    {
        akuRelease(m_handle);
        akuDeallocateProductUpdateList(m_list);
        UpdateFixture::TearDown();
    }

    void Add(const std::string& guid, const std::string& url, int32_t size, const std::u16string& title,
             const std::string& license = "")
    {
        std::string guidText = guid, urlText = url, licenseText = license;
        std::u16string titleText = title;
        ProductUpdateRecord record{};
        record.guid = guidText.data();
        record.downloadUrl = urlText.data();
        record.downloadSize = size;
        record.title = titleText.data();
        record.licenseUrl = licenseText.data();
        akuAddProductUpdateListElement(&record, m_list);
    }

    std::vector<std::string> Download()
    {
        Reports reports;
        akuDownloadProducts(m_handle, m_list, &Reports::Download, &reports);
        EXPECT_TRUE(reports.WaitFor({2, 3}));
        akuCancelDownload(m_handle); // the download has ended: returns at once
        return reports.Statuses();
    }

    std::vector<std::string> Install(const AkuWideChar* launchAfter = nullptr)
    {
        Reports reports;
        akuInstallProducts(m_handle, m_list, &Reports::Install, &reports, launchAfter);
        EXPECT_TRUE(reports.WaitFor({2}));
        return reports.Lines();
    }

    std::vector<std::string> InstallerPaths()
    {
        std::vector<std::string> paths;
        for (const ProductUpdateList* node = m_list; node->record; node = node->next)
            paths.push_back(node->record->installerPath ? wideToUtf8(node->record->installerPath) : "(null)");
        return paths;
    }

    // The names of an opened installer and the empty file that reserved its name.
    static std::vector<std::string> KeptFiles(const std::string& installer)
    {
        const std::string name = std::filesystem::path(installer).filename().string();
        return {name.substr(0, name.size() - 4), name};
    }

    void* m_handle = nullptr;
    ProductUpdateList* m_list = nullptr;
};

TEST_F(UpdateInstallerTest, DownloadsReportTheirTotal)
{
    Add("{A}", Route("a.bin", "200", 1000), 1000, u"A");
    Add("{B}", Route("b.bin", "200", 2000), 2000, u"B");
    EXPECT_EQ(akuGetTotalInstallationBytes(m_list), 3000);
    EXPECT_EQ(Download(), (std::vector<std::string>{"(0, 0, 3000)", "(2, 3000, 3000)"}));
    const std::vector<std::string> paths = InstallerPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]);
    for (const std::string& path : paths) {
        EXPECT_EQ(std::filesystem::path(path).parent_path(), TempFolder());
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("aax", 0), 0u);
        EXPECT_TRUE(path.ends_with(".tmp.exe")) << path;
    }
    EXPECT_EQ(std::filesystem::file_size(paths[0]), 1000u);
    EXPECT_EQ(std::filesystem::file_size(paths[1]), 2000u);
    // A second download gives new paths; the replaced buffers are freed.
    EXPECT_EQ(Download(), (std::vector<std::string>{"(0, 0, 3000)", "(2, 3000, 3000)"}));
    EXPECT_NE(InstallerPaths(), paths);
}

TEST_F(UpdateInstallerTest, FailedAndRefusedDownloads)
{
    // An empty list.
    EXPECT_EQ(Download(), (std::vector<std::string>{"(0, 0, 0)", "(2, 0, 0)"}));
    // An address that is not http or https: no connection at all.
    Add("{A}", "file:///etc/passwd", 10, u"A");
    EXPECT_EQ(Download(), (std::vector<std::string>{"(0, 0, 10)", "(3, 0, 10)"}));
    EXPECT_EQ(Server().Command("count"), "0");
    EXPECT_TRUE(TempFiles().empty());
    // A server error: the files go.
    akuDeallocateProductUpdateList(m_list);
    m_list = akuAllocateProductUpdateList();
    Add("{A}", Route("a.bin", "200", 10), 10, u"A");
    Add("{B}", Route("b.bin", "404", 10), 10, u"B");
    EXPECT_EQ(Download(), (std::vector<std::string>{"(0, 0, 20)", "(3, 0, 20)"}));
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(UpdateInstallerTest, CancelFromAnotherThread)
{
    Add("{A}", Route("stall.bin", "stall", 100000), 100000, u"A");
    Reports reports;
    akuDownloadProducts(m_handle, m_list, &Reports::Download, &reports);
    ASSERT_TRUE(reports.WaitFor({1}));
    std::thread canceller([&] { akuCancelDownload(m_handle); });
    canceller.join();
    // The worker has let go: nothing more comes, and the files are gone.
    const std::vector<std::string> lines = reports.Lines();
    EXPECT_EQ(lines.front(), "(0, 0, 100000)");
    for (const std::string& line : lines)
        EXPECT_TRUE(line.rfind("(0,", 0) == 0 || line.rfind("(1,", 0) == 0) << line;
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(UpdateInstallerTest, OnlySignedInstallersAreOpened)
{
    const std::string signedBytes(3000, 's');
    Add("{A}", ServeSigned("a.exe", signedBytes), 3000, u"First");
    Add("{B}", Serve("b.exe", std::string(2000, 'u')), 2000, u"Second");
    ASSERT_EQ(Download(), (std::vector<std::string>{"(0, 0, 5000)", "(2, 5000, 5000)"}));
    const std::vector<std::string> paths = InstallerPaths();
    EXPECT_EQ(Install(), (std::vector<std::string>{"(0, 0, 2) First", "(1, 0, 2) First", "(1, 1, 2) Second",
                                                   "(3, 1, 2) Second", "(2, 1, 2) Second"}));
    EXPECT_EQ(Opened(), std::vector<std::string>{paths[0]});
    // The opened installer stays for its handler; the refused one goes.
    EXPECT_EQ(TempFiles(), KeptFiles(paths[0]));
    EXPECT_EQ(akuIsRebootRequired(m_handle), 0);
}

TEST_F(UpdateInstallerTest, ChecksSizeSignatureAndOpener)
{
    const std::string bytes(3000, 's');
    const std::string url = ServeSigned("a.exe", bytes);
    // Signed by the test key, but another file: refused.
    Serve("a.exe", std::string(3000, 't'));
    Add("{A}", url, 3000, u"A");
    Download();
    EXPECT_EQ(Install(), (std::vector<std::string>{"(0, 0, 1) A", "(1, 0, 1) A", "(3, 0, 1) A", "(2, 0, 1) A"}));
    // The right file, but a size the feed did not give: refused.
    Serve("a.exe", bytes);
    m_list->record->downloadSize = 2999;
    Download();
    EXPECT_EQ(Install().at(2), "(3, 0, 1) A");
    // An opener that fails: refused.
    m_list->record->downloadSize = 3000;
    Download();
    SetOpenerExit(1);
    EXPECT_EQ(Install().at(2), "(3, 0, 1) A");
    EXPECT_EQ(Opened().size(), 1u);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(UpdateInstallerTest, RebootFlagAndProgramAfterwards)
{
    SetMachineDword("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{R}", "RebootFlag", 1);
    Add("R", ServeSigned("r.exe", std::string(100, 'r')), 100, u"R");
    Download();
    const std::u16string program = u"/opt/product/run";
    EXPECT_EQ(Install(program.c_str()), (std::vector<std::string>{"(0, 0, 1) R", "(1, 0, 1) R", "(2, 1, 1) R"}));
    EXPECT_EQ(akuIsRebootRequired(m_handle), 1);
    EXPECT_EQ(Opened().back(), "/opt/product/run");
    EXPECT_EQ(TempFiles(), KeptFiles(InstallerPaths()[0]));
    // The flag stays for the session.
    Add("{S}", ServeSigned("s.exe", std::string(100, 's')), 100, u"S");
    Download();
    Install();
    EXPECT_EQ(akuIsRebootRequired(m_handle), 1);
}

TEST_F(UpdateInstallerTest, LicenceTextsAreJoined)
{
    Add("{A}", "http://unused", 1, u"A", Serve("a.txt", "Licence A \xC3\xA9"));
    Add("{B}", "http://unused", 1, u"B", Serve("b.txt", "Licence B"));
    AkuWideChar* text = nullptr;
    ASSERT_EQ(akuGetGlobalLicenseAgreement(m_list, &text), AKU_OK);
    EXPECT_EQ(std::u16string(text), u"Licence A \u00e9\n\nLicence B\n\n");
    akuDeallocateGlobalLicenseAgreement(text);
    // One failing fetch: 3 and no text.
    Add("{C}", "http://unused", 1, u"C", Route("missing.txt", "404"));
    EXPECT_EQ(akuGetGlobalLicenseAgreement(m_list, &text), AKU_LICENSE_FAILED);
    EXPECT_EQ(text, nullptr);
    // A list without records: an empty text.
    ProductUpdateList* empty = akuAllocateProductUpdateList();
    ASSERT_EQ(akuGetGlobalLicenseAgreement(empty, &text), AKU_OK);
    EXPECT_EQ(std::u16string(text), u"");
    akuDeallocateGlobalLicenseAgreement(text);
    akuDeallocateProductUpdateList(empty);
}

TEST_F(UpdateInstallerTest, ReleaseDuringADownloadStopsIt)
{
    Add("{A}", Route("stall.bin", "stall", 100000), 100000, u"A");
    Reports reports;
    akuDownloadProducts(m_handle, m_list, &Reports::Download, &reports);
    ASSERT_TRUE(reports.WaitFor({1}));
    akuRelease(m_handle);
    EXPECT_TRUE(TempFiles().empty());
    ASSERT_EQ(akuInit(&m_handle, kSession), AKU_OK);
}

// The desktop's opener returns once it has started the installer's handler,
// which reads the file later: an opened installer stays after the job and
// the release, and goes at the first start after the run that opened it.
TEST_F(UpdateInstallerTest, OpenedInstallersStayUntilTheNextStart)
{
    Add("{A}", ServeSigned("a.exe", std::string(300, 'a')), 300, u"A");
    Download();
    const std::string installer = InstallerPaths()[0];
    EXPECT_EQ(Install(), (std::vector<std::string>{"(0, 0, 1) A", "(1, 0, 1) A", "(2, 1, 1) A"}));
    EXPECT_EQ(Opened(), std::vector<std::string>{installer});
    EXPECT_TRUE(std::filesystem::exists(installer));
    // Another session of this run keeps it: the handler may still read it.
    akuRelease(m_handle);
    ASSERT_EQ(akuInit(&m_handle, kSession), AKU_OK);
    EXPECT_EQ(TempFiles(), KeptFiles(installer));
    // As if a run that has ended had handed it over: the next start deletes it.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    RegistrySettings(u"AutoUpdate\\OpenedInstallers").writeDword(utf8ToWide(installer), static_cast<std::uint32_t>(ended));
    akuRelease(m_handle);
    ASSERT_EQ(akuInit(&m_handle, kSession), AKU_OK);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_TRUE(RegistrySettings(u"AutoUpdate\\OpenedInstallers").valueNames().empty());
}

} // namespace
