/*
 * Runs RunProductUpdate from the URL to the result against a loopback HTTP server and checks what
 * reaches the document opener, which dialogs appear and what stays on disk. The fixture swaps the
 * document opener and the message dialog runner for recorders, while a 20 ms timer answers the
 * modal dialogs from within their own event loops. One server serves the whole suite, so its
 * signature mode and request count carry over between tests: TearDown sets the mode back, and
 * tests that count requests clear the count first. The last test needs none of this and checks
 * UpdateFileName alone.
 */
#include "app/services/DocumentOpener.h"
#include "app/services/UpdateDownload.h"
#include "app/services/windows/AutoUpdateDlg.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UpdateErrDlg.h"
#include "ui/controls/YesNoDlg.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The loopback server signs its installers at request time with a key made
// for this run; the test checks against that key, not the built-in one.
class AutoUpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new tulk::test::LoopbackServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // The application has to exist before watcher.start(), because a QTimer fires only through
        // the event dispatcher of its thread.
        TestApp();
        ASSERT_TRUE(server->IsRunning());
        ::setenv("TMPDIR", home.path().c_str(), 1);
        key = server->Command("update_key");
        ASSERT_GT(key.size(), 200u);
        // openerAccepts is read when the opener is called, so a test can still change it after
        // SetUp.
        previousOpener = SetDocumentOpener([this](const std::string& path) {
            opened.push_back(path);
            return openerAccepts;
        });
        // The message is recorded and its dialog is not run, so a message needs no answer from the
        // watcher.
        previousRunner = SetMessageDlgRunner([this](CMessageDlg& dialog) { messages.push_back(dialog.MessageText().toStdString()); });
        // Answers the modal dialogs that the update opens on its own.
        watcher.setInterval(20);
        // Each tick looks only at the active modal widget, so stacked dialogs are answered from
        // the top down. Questions get No and error dialogs get OK, but the download dialog is left
        // alone unless cancel is set, since closing it would end the downloads that other tests
        // wait for. With no modal widget the pointer is null, the casts give null and the tick
        // does nothing.
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* question = dynamic_cast<CYesNoDlg*>(modal)) {
                questions.push_back(question->MessageText().toStdString());
                question->reject();
            } else if (auto* failure = dynamic_cast<CUpdateErrDlg*>(modal)) {
                ++errorDialogs;
                failure->accept();
            } else if (auto* download = dynamic_cast<CAutoUpdateDlg*>(modal); download && cancel) {
                download->reject();
            }
        });
        watcher.start();
    }
    void TearDown() override
    {
        watcher.stop();
        // The recorders capture this, so they must be gone before the fixture is destroyed.
        SetDocumentOpener(previousOpener);
        SetMessageDlgRunner(previousRunner);
        (void)server->Command("update_sig signed");
        ::unsetenv("TMPDIR");
    }
    // Searches the tree under home, where TMPDIR points during a test. Only regular files count,
    // so an emptied download folder left behind is no leftover.
    bool LeftoverFiles() const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
            if (entry.is_regular_file())
                return true;
        return false;
    }

    static tulk::test::LoopbackServer* server;
    tulk::test::TempHome home{false};
    std::string key;
    std::vector<std::string> opened;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    int errorDialogs = 0;
    bool cancel = false;
    bool openerAccepts = true;
    QTimer watcher;
    DocumentOpener previousOpener;
    MessageDlgRunner previousRunner;
};

tulk::test::LoopbackServer* AutoUpdateTest::server = nullptr;

TEST_F(AutoUpdateTest, SignedInstallerIsHandedToTheOpener)
{
    EXPECT_TRUE(RunProductUpdate(nullptr, server->HttpUrl("/update/Setup%20Tulk.run"), false, false, key));
    ASSERT_EQ(opened.size(), 1u);
    // The percent sign is replaced and not decoded: "%20" becomes "_20" and not a space.
    EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "Setup_20Tulk.run");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(ReadAll(opened[0]).rfind("installer Setup%20Tulk.run\n", 0), 0u);
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(::stat(opened[0].c_str(), &file), 0);
    ASSERT_EQ(::stat(std::filesystem::path(opened[0]).parent_path().c_str(), &folder), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions alone.
    EXPECT_EQ(file.st_mode & 0777, 0400u); // never executable
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(AutoUpdateTest, AnInstallerTheOpenerRefusesIsNoUpdate)
{
    openerAccepts = false;
    // The opener is still called once; its false becomes the result of the whole update.
    EXPECT_FALSE(RunProductUpdate(nullptr, server->HttpUrl("/update/setup.bin"), false, false, key));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(AutoUpdateTest, UnverifiedInstallersAreRefusedAndDeleted)
{
    for (const char* mode : {"unsigned", "otherkey", "otherfile"}) {
        ASSERT_EQ(server->Command(std::string("update_sig ") + mode), "ok");
        // The fourth argument, which elsewhere brings "You must upgrade" into the question, does
        // not relax the signature check.
        EXPECT_FALSE(RunProductUpdate(nullptr, server->HttpUrl("/update/setup.bin"), false, true, key)) << mode;
        ASSERT_EQ(messages.size(), 1u) << mode;
        EXPECT_EQ(messages[0].rfind("This update could not be verified.", 0), 0u) << mode;
        // Emptied in each round so that the count of 1 holds for every mode and again for the
        // wrong key after the loop.
        messages.clear();
        EXPECT_FALSE(LeftoverFiles()) << mode;
    }
    // A signature that verifies against another key than the one given is refused too.
    ASSERT_EQ(server->Command("update_sig signed"), "ok");
    EXPECT_FALSE(RunProductUpdate(nullptr, server->HttpUrl("/update/setup.bin"), false, false, UpdatePublicKey()));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(errorDialogs, 0);
}

TEST_F(AutoUpdateTest, AddressWithoutAFileNameShowsTheErrorDialogAndFetchesNothing)
{
    ASSERT_EQ(server->Command("clear"), "ok");
    // The first address ends in a slash, the second has a last part of dots only, and the third
    // has a usable name but a scheme that is not HTTP.
    for (const std::string& url : {server->HttpUrl("/"), server->HttpUrl("/update/..."), std::string("ftp://127.0.0.1/setup.bin")})
        EXPECT_FALSE(RunProductUpdate(nullptr, url, false, false, key)) << url;
    EXPECT_EQ(errorDialogs, 3);
    EXPECT_EQ(server->Command("count"), "0");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(AutoUpdateTest, NoToTheQuestionFetchesNothing)
{
    ASSERT_EQ(server->Command("clear"), "ok");
    // The third argument asks first, and the watcher answers No. The fourth decides the wording,
    // so the two calls differ only in "You must upgrade".
    EXPECT_FALSE(RunProductUpdate(nullptr, server->HttpUrl("/update/setup.bin"), true, true, key));
    EXPECT_FALSE(RunProductUpdate(nullptr, server->HttpUrl("/update/setup.bin"), true, false, key));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[0].find("You must upgrade"), std::string::npos);
    EXPECT_EQ(questions[1].find("You must upgrade"), std::string::npos);
    EXPECT_EQ(server->Command("count"), "0");
}

TEST_F(AutoUpdateTest, CancelClosesWithoutAMessage)
{
    cancel = true;
    // The watcher rejects the download dialog, which is what lets this call return. A cancel
    // counts as no update, but not as a failure to report.
    EXPECT_FALSE(RunProductUpdate(nullptr, server->HttpUrl("/stall"), false, false, key));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(errorDialogs, 0);
    EXPECT_FALSE(LeftoverFiles());
}

TEST(UpdateFileNameTest, CleansTheLastPathPart)
{
    // Backslashes separate path parts as slashes do, and a query or fragment is cut off:
    // "a\b\x.msi?y" gives "x.msi". In "a b;rm -rf.sh#f" the spaces and the semicolon become
    // underscores while hyphen and dot stay. Leading dots go, so ".." leaves nothing, and a bare
    // host is not taken for a file name.
    const struct {
        const char* url;
        const char* name;
    } cases[] = {{"http://h/a/setup.exe", "setup.exe"}, {"http://h/a\\b\\x.msi?y", "x.msi"},
                 {"https://h/", ""},                   {"https://h", ""},
                 {"http://h/.hidden", "hidden"},       {"http://h/a b;rm -rf.sh#f", "a_b_rm_-rf.sh"},
                 {"http://h/..", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(UpdateFileName(c.url), c.name) << c.url;
}

} // namespace
