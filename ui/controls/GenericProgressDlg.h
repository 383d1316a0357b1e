#pragma once

#include "core/threads/PPL_Thread.h"
#include "ui/controls/GenericProgressState.h"
#include "ui/controls/VadroDlg.h"

#include <QTimer>

#include <chrono>
#include <functional>

// Runs one long work on a thread named "GenericProgressThread" while a modal
// dialog shows its progress, status text (in the banner) and a Cancel button,
// or an OK button once the work wants its last message read. The work gets
// the progress record as its argument and releases its thread object.
// Result: IDOK, or IDCANCEL when the work was cancelled or failed.
class CGenericProgressDlg : public CVadroDlg {
public:
    // Starts the work; false when no thread could be started.
    using ThreadStarter = std::function<bool(PPL_ThreadProc work, void* arg, const char* name)>;

    CGenericProgressDlg(PPL_ThreadProc work, void* userValue, const QString& title, int bannerBitmapId,
                        QWidget* parent = nullptr);

    // For tests: how the thread is started and how often the record is read
    // (500 ms by default). Set before the dialog is initialised.
    void SetThreadStarter(ThreadStarter starter) { m_starter = std::move(starter); }
    void SetTickInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

    GenericProgressState& State() { return m_state; }
    // One reading of the record, as the timer does it.
    void OnTimerTick();

    // Enter: nothing; Cancel and Escape: only ask the work to stop.
    void accept() override;
    void reject() override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    GenericProgressState m_state;
    PPL_ThreadProc m_work;
    QString m_title;
    ThreadStarter m_starter;
    QTimer m_timer;
};
