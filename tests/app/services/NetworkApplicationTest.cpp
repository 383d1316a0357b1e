#include "app/services/NetworkApplication.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/MessageDlg.h"

#include <QThread>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

// The server's reply thread calls in; the member sees the message and the
// album pane's network group opens on the UI thread.
TEST(NetworkApplicationTest, AServerMessageToShowAndTheRosterNodeReachTheUiThread)
{
    QApplication& ui = TestApp();
    std::vector<std::string> shown;
    (void)SetMessageDlgRunner([&](CMessageDlg& dialog) {
        EXPECT_EQ(QThread::currentThread(), ui.thread());
        shown.push_back(dialog.MessageText().toStdString());
    });
    CNetworkApplication application;
    int expanded = 0;
    application.SetRosterExpander([&] {
        EXPECT_EQ(QThread::currentThread(), ui.thread());
        ++expanded;
    });

    std::thread replies([&] {
        application.ShowServerMessage("Restart now");
        application.ExpandRosterNode();
    });
    replies.join();
    EXPECT_TRUE(shown.empty()) << "nothing is shown from the reply thread";
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return !shown.empty() && expanded == 1;
    }));
    EXPECT_EQ(shown, std::vector<std::string>{"Restart now"});
    (void)SetMessageDlgRunner({});
}

} // namespace
} // namespace tulk::test
