/*
 * Checks the log window through its holder: text comes in from direct appends and from the log's
 * print calls, and is read back as the window's plain text. Starting the holder makes the window
 * and puts its own handler on the log; stopping it undoes both. Text is read through a helper that
 * runs pending events first, so that queued output has arrived.
 */
#include "ui/controls/LogWnd.h"
#include "ui/controls/LogWndHolder.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QRegularExpression>

#include <string>
#include <thread>

namespace {

class LogWndTest : public ::testing::Test {
protected:
    // Made before the windows below.
    QApplication& app = TestApp();

    void SetUp() override { TestApp(); }

    QString Shown()
    {
        QCoreApplication::processEvents();
        return holder.GetWindow()->GetText();
    }

    // Declared before the holder, so it is destroyed after the holder that was started on it.
    PPL_Log log;
    LogWndHolder holder;
};

TEST_F(LogWndTest, StartsHiddenAtItsPlaceAndClosingOnlyHides)
{
    holder.Start(log);
    CLogWnd* window = holder.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(200, 200, 400, 400));
    EXPECT_EQ(window->windowTitle().toStdString(), "Log Window");

    CLogWnd::AppendFormat(&holder, "kept %d", 1);
    holder.Show(true);
    EXPECT_TRUE(window->isVisible());
    // The window refuses the close and hides itself, so the pointer and the text stay good.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    holder.Show(true);
    EXPECT_EQ(Shown().toStdString(), "kept 1");

    // A line longer than the window is wide wraps onto the next rows: there
    // is nothing to scroll sideways.
    CLogWnd::AppendFormat(&holder, "%s", std::string(300, 'x').c_str());
    Shown();
    auto* edit = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0);
    // "kept 1" ended without a line break, so the 300 letters belong to the same first block.
    EXPECT_GT(edit->document()->firstBlock().layout()->lineCount(), 1);
    holder.Show(false);
}

TEST_F(LogWndTest, LinesCarryTimeAndLevelWordAndAppendsContinueTheLine)
{
    CLogWnd::AppendFormat(&holder, "before the window %d\n", 0);
    holder.Start(log);
    PPL_LogPrint(log, 1, "abc");
    PPL_LogPrint(log, 9, "odd level");
    CLogWnd::AppendFormat(&holder, "Database established at %s", "/tmp/x");
    CLogWnd::AppendFormat(&holder, "%s\n", " and more");

    const QStringList lines = Shown().split(QLatin1Char('\n'));
    // Four lines and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 5);
    const QRegularExpression stamp(QStringLiteral("^\\[\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\\] "));
    EXPECT_EQ(lines[0].toStdString(), "before the window 0");
    EXPECT_TRUE(stamp.match(lines[1]).hasMatch()) << lines[1].toStdString();
    // The stamp is a bracket and 24 characters, so index 25 is the closing bracket. Level 9 has no
    // word, and its message follows directly.
    EXPECT_EQ(lines[1].mid(25).toStdString(), "] INFO:     abc");
    EXPECT_EQ(lines[2].mid(25).toStdString(), "] odd level");
    EXPECT_EQ(lines[3].toStdString(), "Database established at /tmp/x and more");
    EXPECT_TRUE(lines[4].isEmpty());
}

TEST_F(LogWndTest, TwoThreadsLeaveWholeLinesAndOnlyTheLastLinesStay)
{
    holder.Start(log);
    // Each thread alone fills the window, so half of the lines or more must be dropped.
    const int perThread = CLogWnd::kMaxLines;
    auto writer = [this, perThread](char c) {
        const std::string text(40, c);
        for (int i = 0; i < perThread; ++i)
            PPL_LogPrint(log, 2, "%s", text.c_str());
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    // No events run here while the writers work, so printing must not wait for this thread.
    a.join();
    b.join();

    const QStringList lines = Shown().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_LE(lines.size(), CLogWnd::kMaxLines);
    // One less is allowed, as the empty line after the last break may take up a place.
    EXPECT_GE(lines.size(), CLogWnd::kMaxLines - 1);
    const QRegularExpression whole(QStringLiteral("^\\[[^]]{24}\\] WARNING:  (a{40}|b{40})$"));
    for (const QString& line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

TEST_F(LogWndTest, StoppingGivesTheLogBackItsConsoleHandler)
{
    holder.Start(log);
    // Kept only to compare addresses; it is not followed after the stop.
    const ILogOutHandler* ours = log.Handler().get();
    holder.Stop();
    EXPECT_NE(log.Handler().get(), ours);
    EXPECT_EQ(holder.GetWindow(), nullptr);
    CLogWnd::AppendFormat(&holder, "dropped");  // no window, no fault
}

} // namespace
