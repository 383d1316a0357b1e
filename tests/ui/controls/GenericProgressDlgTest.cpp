/*
 * Runs the progress dialog modally with real work on another thread and checks how the two end
 * together. The work reports through the shared GenericProgressState, which the dialog reads on
 * its ticks, and takes its orders from a Script reached through the state's user value. Since
 * exec() blocks the test, a timer inside its event loop looks at the visible dialog, checks it and
 * presses keys or buttons. The work ends when it is released or sees the cancel flag, and both
 * waits are bounded.
 */
#include "core/threads/PPL_Thread.h"
#include "ui/controls/ColorProgressCtrl.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GenericProgressDlg.h"
#include "ui/controls/UiTheme.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What a test's work does, told by the test through atomics.
struct Script {
    // Atomic because the test sets the flags on the dialog's thread while the work reads them on
    // its own.
    std::atomic<bool> proceed{false};
    std::atomic<bool> finishWithOk{false};
};

GenericProgressState& StateOf(void* arg)
{
    return *static_cast<GenericProgressState*>(arg);
}

// Waits (bounded) for the flag; true when it came.
bool WaitFor(const std::function<bool()>& flag)
{
    // 1000 rounds of 5 ms give up after about five seconds at the earliest.
    for (int i = 0; i < 1000; ++i) {
        if (flag())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Reports progress, waits for the test or for Cancel, then ends as told.
void Work(PPL_Thread* self, void* arg)
{
    GenericProgressState& state = StateOf(arg);
    auto& script = *static_cast<Script*>(state.userValue);
    state.SetStatusText("Copying");
    state.maximum = 100000;
    state.position = 50000;
    // Holds the work at half way so the test can look at a steady dialog. If the wait runs out,
    // the code below still ends the work.
    WaitFor([&] { return script.proceed.load() || state.cancel.load() != 0; });
    // Cancel is looked at first, so it wins even if the test has also released the work.
    if (state.cancel.load() != 0) {
        // From here on the work touches neither the state nor the script, as the dialog may close
        // and take them along.
        state.done = 1;
    } else if (script.finishWithOk.load()) {
        state.SetStatusText("All copied");
        state.done = 0;
        // Set last, after the text, so that the final message is in place by the time the OK
        // button appears. With `done` at 0 the dialog stays open for it.
        state.showOk = 1;
    } else {
        state.done = 1;
    }
    // The work disposes of its own thread object, so `self` must not be used after this.
    delete self;
}

class GenericProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        GetUiTheme().Init();
    }

    // Runs the dialog modally while `act` looks at it every few milliseconds;
    // after a bounded number of looks it cancels the work so nothing hangs.
    int Run(CGenericProgressDlg& dialog, const std::function<void(CGenericProgressDlg&)>& act)
    {
        dialog.SetTickInterval(5ms);
        QTimer watcher;
        int looks = 0;
        // The callback runs on the dialog's thread while exec() blocks below, so the locals
        // captured by reference stay alive.
        QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
            // At 2 ms a look this takes at least four seconds. Raising cancel also frees work that
            // waits on a script other than the fixture's.
            if (++looks > 2000) {
                script.proceed = true;
                dialog.State().cancel = 1;
            }
            if (dialog.isVisible())
                act(dialog);
        });
        watcher.start(2);
        return dialog.exec();
    }

    static QAbstractButton* Button(CGenericProgressDlg& dialog, int id)
    {
        return qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id));
    }

    static void Key(CGenericProgressDlg& dialog, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent returns after the key has been handled, so its effect can be checked on the
        // next line.
        QApplication::sendEvent(&dialog, &press);
    }

    Script script;
};

} // namespace

TEST_F(GenericProgressDlgTest, DoneEndsWithOkAfterShowingTheWholeRangeAndStatus)
{
    CGenericProgressDlg dialog(Work, &script, QStringLiteral("Copying files"), 0);
    bool sawProgress = false;
    const int result = Run(dialog, [&](CGenericProgressDlg& shown) {
        auto* bar = dynamic_cast<CColorProgressCtrl*>(GetDlgItem(shown, IDC_PROGRESS_BAR));
        std::int32_t lower = 0;
        std::int32_t upper = 0;
        bar->GetRange(lower, upper);
        // The work sets these values one by one and a tick may fall between them, so the checks
        // wait until all three have arrived.
        if (upper == 100000 && bar->GetPos() == 50000 && shown.GetBannerText() == QStringLiteral("Copying")) {
            sawProgress = true;
            // A maximum above 16 bits is kept whole: half done shows half full.
            EXPECT_EQ(bar->FilledExtent(), bar->width() / 2);
            EXPECT_TRUE(Button(shown, IDCANCEL)->isVisible());
            EXPECT_FALSE(Button(shown, IDC_PROGRESS_OK)->isVisible());
            // Released only after the checks, so the bar cannot move on or the dialog close while
            // they run.
            script.proceed = true;
        }
    });
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copying files"));
}

TEST_F(GenericProgressDlgTest, EnterDoesNothingAndEscapeOrCancelOnlyAskTheWorkToStop)
{
    for (const bool viaButton : {false, true}) {
        // A fresh script for each round, never released, so that cancel is what ends the work.
        Script local;
        CGenericProgressDlg dialog(Work, &local, QString(), 0);
        // The banner exists even without a title.
        int step = 0;
        const int result = Run(dialog, [&](CGenericProgressDlg& shown) {
            // Looks are not counted until the work has reported, so cancel cannot come before it
            // has started.
            if (shown.GetBannerText() != QStringLiteral("Copying"))
                return;
            if (step == 0) {
                Key(shown, Qt::Key_Return);
                EXPECT_TRUE(shown.isVisible());
                EXPECT_EQ(shown.State().cancel.load(), 0);
            } else if (step == 1) {
                if (viaButton)
                    Button(shown, IDCANCEL)->click();
                else
                    Key(shown, Qt::Key_Escape);
                // The flag is raised at once, but closing needs the work to answer and a later
                // tick to notice.
                EXPECT_EQ(shown.State().cancel.load(), 1);
                // Still open: it closes when the work reports done.
                EXPECT_TRUE(shown.isVisible());
            }
            ++step;
        });
        // Two steps mean that both Enter and the cancel request were really tried.
        EXPECT_GE(step, 2);
        EXPECT_EQ(result, IDCANCEL) << viaButton;
        EXPECT_NE(dialog.GetBanner(), nullptr);
    }
}

TEST_F(GenericProgressDlgTest, FinalMessageWaitsForOkWhileEscapeDoesNotClose)
{
    script.finishWithOk = true;
    // Released before it starts, so the work goes straight to its final message.
    script.proceed = true;
    CGenericProgressDlg dialog(Work, &script, QStringLiteral("Copy"), 0);
    bool pressedEscape = false;
    const int result = Run(dialog, [&](CGenericProgressDlg& shown) {
        if (!Button(shown, IDC_PROGRESS_OK)->isVisible())
            return;
        EXPECT_FALSE(Button(shown, IDCANCEL)->isVisible());
        EXPECT_EQ(shown.GetBannerText(), QStringLiteral("All copied"));
        if (!pressedEscape) {
            Key(shown, Qt::Key_Escape);
            pressedEscape = true;
            // The click waits for a later look, which gives the dialog time to close if Escape had
            // been accepted.
            return;
        }
        EXPECT_TRUE(shown.isVisible());
        Button(shown, IDC_PROGRESS_OK)->click();
    });
    EXPECT_TRUE(pressedEscape);
    EXPECT_EQ(result, IDOK);
}

TEST_F(GenericProgressDlgTest, WithoutAWorkOrAThreadItEndsCancelled)
{
    // No work to run: exec() must come back by itself, with the limit in Run as a backstop.
    CGenericProgressDlg none(nullptr, nullptr, QStringLiteral("Nothing"), 0);
    EXPECT_EQ(Run(none, [](CGenericProgressDlg&) {}), IDCANCEL);

    CGenericProgressDlg refused(Work, &script, QStringLiteral("No thread"), 0);
    bool asked = false;
    refused.SetThreadStarter([&](PPL_ThreadProc, void*, const char* name) {
        asked = true;
        EXPECT_STREQ(name, "GenericProgressThread");
        // A starter that returns false reports that no thread was made, so the work never runs and
        // the dialog must not wait for it.
        return false;
    });
    EXPECT_EQ(Run(refused, [](CGenericProgressDlg&) {}), IDCANCEL);
    EXPECT_TRUE(asked);
}
