/*
 * Runs the conversion and maintenance windows inside a live Qt event loop and checks what a user
 * would see: labels, cursor, enabled buttons, results. Modal windows are steered by zero timers
 * queued before exec, since exec blocks the test until the window closes. The modeless progress
 * window is instead driven by pumping events until a condition holds. Message boxes raised during
 * the maintenance pass are collected by the fixture, so an unexpected one shows up as a recorded
 * text.
 */
#include "database/dispatch/DBDispatch.h"
#include "database/conversion/Tables15.h"
#include "database/windows/DBConvertDlg.h"
#include "database/windows/DBMaintDlg.h"
#include "database/windows/DBMaintProgressDlg.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/OldDatabaseFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

QString TextOf(const QWidget& dialog, int id)
{
    // A control that is no label casts to null, and the marker text then fails the comparison with
    // a readable message.
    const auto* label = qobject_cast<const QLabel*>(GetDlgItem(dialog, id));
    return label ? label->text() : QStringLiteral("<none>");
}

// Delivers events until the condition holds (bounded).
bool PumpUntil(const std::function<bool()>& condition)
{
    // 2000 rounds with 5 ms of sleep each give the condition at least ten seconds before giving
    // up.
    for (int i = 0; i < 2000 && !condition(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more, so a condition that comes true during the last round still counts.
    return condition();
}

} // namespace

// The conversion window converts by itself, refuses to be closed, shows the
// user's name and closes itself with either outcome; its result says which.
TEST(DBConvertDlg, ConvertsRefusesCloseAndClosesItself)
{
    TestApp();
    struct Case {
        bool complete;
        int result;
    };
    // An incomplete old database makes the conversion fail, so the same steps run through both
    // outcomes.
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        tulk::test::TempHome home(false);
        ASSERT_TRUE(tulk::test::WriteOldDatabase(home.path() / "old", {}, c.complete));
        CDBConvertDlg dialog("Zoë", (home.path() / "old").string(), home.path().string());
        bool closedEarly = true;
        // Fires once exec delivers events, and close returns false when the window refuses. The
        // flag starts as true, so a timer that never ran fails the test as well.
        QTimer::singleShot(0, &dialog, [&] { closedEarly = dialog.close(); });
        const int answer = dialog.exec();
        EXPECT_FALSE(closedEarly);
        // Both outcomes end the window with IDOK; only GetResult tells them apart.
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(dialog.GetResult(), c.result);
        EXPECT_EQ(TextOf(dialog, IDC_CONVERT_USER), QStringLiteral("Zoë"));
        EXPECT_EQ(TextOf(dialog, IDC_CONVERT_PROGRESS),
                  c.complete ? QStringLiteral("Database update succeed - Starting Project Tulk 2.0")
                             : QStringLiteral("Database conversion failed.  Please check disk space."));
        EXPECT_EQ(fs::exists(home.path() / "QORV_20.DB"), c.complete);
    }
}

class DBMaintProgressDlgTest : public tulk::test::DispatchFixture {
protected:
    void SetUp() override
    {
        TestApp();
        DispatchFixture::SetUp();
        // The runner holds this fixture's address, so TearDown has to replace it before the
        // fixture goes.
        SetMessageDlgRunner([this](CMessageDlg& message) { m_messages.push_back(message.MessageText()); });
    }
    void TearDown() override
    {
        SetMessageDlgRunner({});
        DispatchFixture::TearDown();
    }
    std::vector<QString> m_messages;
};

// Close is usable only once the pass is over, and the window shows the busy
// cursor until then; Esc does nothing.
TEST_F(DBMaintProgressDlgTest, CloseIsEnabledOnlyAtTheEnd)
{
    CDBMaintProgressDlg dialog({});
    dialog.show();
    auto* close = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDOK));
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isEnabled());
    EXPECT_EQ(dialog.cursor().shape(), Qt::WaitCursor);
    // Qt turns Esc in a dialog into reject, so calling it directly stands for the key press.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    // The pass moves on while events are delivered here, as the window was opened with show and
    // not exec.
    ASSERT_TRUE(PumpUntil([&] { return close->isEnabled(); }));
    EXPECT_NE(dialog.cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(dialog.IsCompleted());
    EXPECT_TRUE(GetDlgItem(dialog, 12092)->isVisible());
    EXPECT_TRUE(m_messages.empty());
    close->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDOK);
}

TEST(DBMaintDlg, CancelClosesWithoutAPass)
{
    TestApp();
    CDBMaintDlg dialog({});
    QTimer::singleShot(0, &dialog, [&] {
        if (auto* cancel = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDCANCEL)))
            cancel->click();
    });
    EXPECT_EQ(dialog.exec(), IDCANCEL);
}
