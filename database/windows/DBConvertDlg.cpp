/*
 * Shows a window that converts one user's old database with no input from the user. OnInitDialog
 * queues OnStartConversion, which runs the conversion on the window's own thread, writes the
 * outcome and ends the dialog. The conversion reports its steps through SetProgressText, and
 * ConvertOldDatabase reads the result once exec has returned.
 */
#include "database/windows/DBConvertDlg.h"

#include "core/text/StringIds.h"
#include "database/conversion/OldDatabaseConversion.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>

namespace {

constexpr int kApplicationIcon = 100;

int TemplateId()
{
    // The function-local static registers the template once, on the first call, before its id
    // reaches the base class constructor.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {IDD_DB_CONVERT, "VaDRO 1.5", 251, 127,
             {{IDC_STATIC, K::Frame, "", 7, 34, 237, 1},
              {IDC_STATIC, K::Icon, "", 7, 9, 20, 20, kApplicationIcon},
              {IDC_STATIC, K::Static, "Updating VaDRO 1.5 database to Project Tulk 2.0.", 36, 13, 173, 11},
              {IDC_STATIC, K::Static,
               "Your VaDRO database will now be upgraded to Project Tulk 2.0. \nYour contacts, albums and files "
               "will be preserved.",
               10, 39, 230, 22},
              {IDC_STATIC, K::Static, "The conversion process may take several minutes.  ", 7, 67, 237, 12},
              {IDC_CONVERT_PROGRESS, K::Static, "Database conversion in progress ...", 7, 108, 237, 8},
              {IDC_STATIC, K::Frame, "", 7, 85, 237, 1},
              {IDC_CONVERT_USER, K::Static, "", 79, 90, 165, 8},
              {IDC_STATIC, K::Static, "Converting:", 7, 90, 66, 8}}});
        return true;
    }();
    (void)registered;
    return IDD_DB_CONVERT;
}

} // namespace

CDBConvertDlg::CDBConvertDlg(std::string userName, std::string oldFolder, std::string newFolder)
    : CVadroDlg(TemplateId(), nullptr, 0u, 0), m_userName(std::move(userName)), m_oldFolder(std::move(oldFolder)),
      m_newFolder(std::move(newFolder))
{
}

QWidget* CDBConvertDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    QWidget* control = CVadroDlg::CreateDlgItem(item);
    // The caption ends at 7 + 66 = 73 units, just before the user name's field at 79, so it is
    // aligned right towards it; the other static labels are centred.
    if (auto* label = qobject_cast<QLabel*>(control); label && item.kind == DlgItemKind::Static)
        label->setAlignment((item.text == "Converting:" ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignTop);
    return control;
}

bool CDBConvertDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // Queued, so that OnInitDialog returns first; a direct call would hold up the dialog's
    // initialization until the whole conversion had ended.
    QMetaObject::invokeMethod(this, [this] { OnStartConversion(); }, Qt::QueuedConnection);
    return true;
}

void CDBConvertDlg::SetText(int controlId, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(*this, controlId))) {
        label->setText(text);
        // setText only schedules a paint, which would wait for an event loop that the conversion
        // keeps busy; repaint draws the text now.
        label->repaint();
    }
}

void CDBConvertDlg::OnStartConversion()
{
    show();
    SetText(IDC_CONVERT_USER, QString::fromStdString(m_userName));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // m_result stays 0 on failure; it picks the closing message and is what GetResult answers.
    if (ConvertOldDatabaseFiles(m_oldFolder, m_newFolder, this))
        m_result = 1;
    SetText(IDC_CONVERT_PROGRESS, LoadResourceText(m_result ? IDS_CONVERSION_SUCCEEDED : IDS_CONVERSION_FAILED));
    // Ends with IDOK after a failure too, so exec's code says nothing about success. The base
    // class's done is called because accept and reject do nothing here.
    QDialog::done(IDOK);
    QApplication::restoreOverrideCursor();
}

void CDBConvertDlg::SetProgressText(unsigned stringId)
{
    // Only this label repaints: nothing else may reach the databases while
    // the conversion runs.
    SetText(IDC_CONVERT_PROGRESS, LoadResourceText(stringId));
}

void CDBConvertDlg::accept()
{
    // Enter does not end the dialog: it ends by itself once the conversion is over.
}

void CDBConvertDlg::reject()
{
    // Escape cannot stop a conversion under way.
}

void CDBConvertDlg::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window open.
    event->ignore();
}

int ConvertOldDatabase(const std::string& userName, const std::string& oldFolder, const std::string& newFolder)
{
    CDBConvertDlg dialog(userName, oldFolder, newFolder);
    (void)dialog.exec();
    return dialog.GetResult();
}
