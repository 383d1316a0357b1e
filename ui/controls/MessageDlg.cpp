/*
 * Builds a message dialog around a given text or a string-table id, fits its layout to the text,
 * and runs it. Both Show functions create the dialog on the stack and go through Run, which picks
 * either the installed runner or a modal exec.
 */
#include "ui/controls/MessageDlg.h"

#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ResourceText.h"

#include <utility>

namespace {

MessageDlgRunner& CurrentMessageRunner()
{
    static MessageDlgRunner runner;
    return runner;
}

void Run(CMessageDlg& dialog)
{
    // A runner stands in for the modal run, which would initialise the dialog.
    if (const MessageDlgRunner& runner = CurrentMessageRunner()) {
        dialog.InitDialog();
        runner(dialog);
    }
    else
        dialog.exec();
}

} // namespace

CMessageDlg::CMessageDlg(const std::string& message, int bannerBitmapId, QWidget* parent)
    : CVadroDlg(IDD_MESSAGE_DIALOG, parent, IDS_PRODUCT_NAME, bannerBitmapId),
      m_message(QString::fromStdString(message)), m_bannerBitmapId(bannerBitmapId)
{
}

CMessageDlg::CMessageDlg(unsigned messageId, int bannerBitmapId, QWidget* parent)
    : CVadroDlg(IDD_MESSAGE_DIALOG, parent, IDS_PRODUCT_NAME, bannerBitmapId),
      m_message(LoadResourceText(messageId)), m_bannerBitmapId(bannerBitmapId)
{
}

bool CMessageDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    int dx = 0;
    int dy = 0;
    FitDlgItemText(m_message, IDC_DIALOG_TEXT, dx, dy);
    // The items below the text follow its change in size. With dx 40 and dy 26, the separator
    // moves down 26 and its right edge goes out 40, while OK moves down 26 and right 20, half the
    // extra width, which keeps it centred if it was.
    const QRect separator = GetDlgItemRect(IDC_DIALOG_SEPARATOR);
    MoveDlgItem(IDC_DIALOG_SEPARATOR, separator.translated(0, dy).adjusted(0, 0, dx, 0));
    OffsetDlgItem(IDOK, dx / 2, dy);
    return true;
}

MessageDlgRunner SetMessageDlgRunner(MessageDlgRunner runner)
{
    // The previous runner comes back to the caller, who can pass it in again to undo the change.
    return std::exchange(CurrentMessageRunner(), std::move(runner));
}

int ShowMessageDlg(unsigned stringId, int bannerBitmapId, QWidget* parent)
{
    CMessageDlg dialog(stringId, bannerBitmapId, parent);
    Run(dialog);
    return 0;
}

int ShowMessageDlgText(const std::string& text, int bannerBitmapId, QWidget* parent)
{
    CMessageDlg dialog(text, bannerBitmapId, parent);
    Run(dialog);
    return 0;
}
