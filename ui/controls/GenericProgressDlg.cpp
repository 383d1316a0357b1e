#include "ui/controls/GenericProgressDlg.h"

#include "ui/controls/ColorProgressCtrl.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

namespace {

bool StartThread(PPL_ThreadProc work, void* arg, const char* name)
{
    return PPL_CreateThread(work, arg, name) != nullptr;
}

} // namespace

CGenericProgressDlg::CGenericProgressDlg(PPL_ThreadProc work, void* userValue, const QString& title,
                                         int bannerBitmapId, QWidget* parent)
    : CVadroDlg(IDD_GENERIC_PROGRESS, parent, title.isEmpty() ? QStringLiteral(" ") : title, bannerBitmapId),
      m_work(work), m_title(title), m_starter(StartThread)
{
    m_state.userValue = userValue;
    m_timer.setInterval(std::chrono::milliseconds(500));
    connect(&m_timer, &QTimer::timeout, this, &CGenericProgressDlg::OnTimerTick);
    // The OK button ends the dialog as the framework's OK does; Enter does not.
    OnCommandId(IDC_PROGRESS_OK, [this] { done(IDOK); });
}

QWidget* CGenericProgressDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_PROGRESS_BAR)
        return new CColorProgressCtrl(Theme());
    return CVadroDlg::CreateDlgItem(item);
}

bool CGenericProgressDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // Both buttons start hidden; the first tick shows the one that applies.
    HideDlgItem(IDCANCEL);
    HideDlgItem(IDC_PROGRESS_OK);
    setWindowTitle(m_title);
    if (auto* bar = dynamic_cast<CColorProgressCtrl*>(GetDlgItem(*this, IDC_PROGRESS_BAR))) {
        bar->SetRange(0, 1);
        bar->SetPos(0);
    }
    // Without a work, or when its thread cannot start, the dialog ends as
    // cancelled on the first tick instead of waiting for a work that never runs.
    if (m_work == nullptr || !m_starter(m_work, &m_state, "GenericProgressThread")) {
        m_state.cancel = 1;
        m_state.done = 1;
    }
    m_timer.start();
    return true;
}

void CGenericProgressDlg::OnTimerTick()
{
    if (m_state.done.load() != 0) {
        m_timer.stop();
        done(m_state.cancel.load() != 0 ? IDCANCEL : IDOK);
        return;
    }
    if (auto* bar = dynamic_cast<CColorProgressCtrl*>(GetDlgItem(*this, IDC_PROGRESS_BAR))) {
        std::int32_t lower = 0;
        std::int32_t upper = 0;
        bar->GetRange(lower, upper);
        // The whole maximum: a range cut to 16 bits would show wrong progress.
        const std::int32_t maximum = m_state.maximum.load();
        if (upper != maximum)
            bar->SetRange(0, maximum);
        const std::int32_t position = m_state.position.load();
        if (bar->GetPos() != position)
            bar->SetPos(position);
    }
    const QString status = QString::fromStdString(m_state.GetStatusText());
    if (status != GetBannerText())
        SetBannerText(status);
    const bool showOk = m_state.showOk.load() != 0;
    ShowDlgItem(IDCANCEL, !showOk);
    ShowDlgItem(IDC_PROGRESS_OK, showOk);
}

void CGenericProgressDlg::accept()
{
    // Enter does not end the dialog: it ends with the work, or with its OK button.
}

void CGenericProgressDlg::reject()
{
    m_state.cancel = 1;
}
