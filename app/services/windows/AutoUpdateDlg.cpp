/*
 * Carries out a product update from the question to the hand-over of the installer.
 * RunProductUpdate shows CAutoUpdateDlg, whose OnInitDialog starts a thread that runs
 * DownloadVerifiedUpdate with the dialog as its progress callback. That thread touches no widget:
 * progress and the result are posted through m_calls, and OnDownloaded then stores the path or
 * tells the failure and ends the dialog.
 */
#include "app/services/windows/AutoUpdateDlg.h"

#include "app/services/DocumentOpener.h"
#include "app/services/UpdateDownload.h"
#include "app/services/WebLinks.h"
#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "protocol/VNCResult.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UpdateErrDlg.h"
#include "ui/controls/YesNoDlg.h"

#include <utility>

#include <QProgressBar>

namespace {

constexpr int kWebLinkUpdate = 6;

int AutoUpdateTemplateId()
{
    // The static's initializer runs once per process, so further dialogs reuse the registered
    // template. The constructor calls this for the base class's argument, so the template is
    // registered before the base is built.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CAutoUpdateDlg::kTemplateId, "Update", 230, 62,
                                {{CAutoUpdateDlg::kProgressId, K::Custom, "", 7, 10, 216, 12},
                                 {IDC_STATIC, K::Frame, "", 7, 30, 216, 1},
                                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 173, 38, 50, 16}}});
        return true;
    }();
    return registered ? CAutoUpdateDlg::kTemplateId : 0;
}

} // namespace

CAutoUpdateDlg::CAutoUpdateDlg(const std::string& url, const std::string& publicKey, QWidget* parent)
    : CVadroDlg(AutoUpdateTemplateId(), parent, IDS_UPDATE_BANNER, IDB_MESSAGE_BANNER), m_url(url),
      m_publicKey(publicKey), m_calls(this)
{
}

CAutoUpdateDlg::~CAutoUpdateDlg()
{
    // The flag must go up before the join, or closing would wait for the full download. The join
    // keeps the members alive for as long as the thread uses them.
    m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
}

QWidget* CAutoUpdateDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id != kProgressId)
        return CVadroDlg::CreateDlgItem(item);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    // A range of 0 to 0 makes Qt draw a busy bar until the first progress report with a known
    // total.
    m_progress->setRange(0, 0);
    return m_progress;
}

bool CAutoUpdateDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    m_thread = std::thread([this] {
        std::string installer;
        const int result = DownloadVerifiedUpdate(m_url, m_publicKey, this, installer);
        (void)m_calls.Post([this, result, installer] { OnDownloaded(result, installer); });
    });
    return true;
}

void CAutoUpdateDlg::OnProgress(int done, int total)
{
    // With a total of 0, setRange would turn the bar back into a busy one.
    if (total == 0)
        return;
    (void)m_calls.Post([this, done, total] {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
    });
}

void CAutoUpdateDlg::reject()
{
    // The download notices the flag and reports; the dialog closes then.
    m_cancelled = true;
}

void CAutoUpdateDlg::OnDownloaded(int result, const std::string& installer)
{
    if (result == VNC_OK) {
        m_installer = installer;
        done(IDOK);
        return;
    }
    if (result == VNC_SecurityError) {
        (void)ShowMessageDlg(IDS_UPDATE_NOT_VERIFIED, IDB_MESSAGE_BANNER, this);
    } else if (result != VNC_Aborted) {
        CUpdateErrDlg failure(QString::fromStdString(GetWebLinkUrl(kWebLinkUpdate)), this);
        (void)RunModal(failure);
    }
    done(IDCANCEL);
}

bool RunProductUpdate(QWidget* parent, const std::string& url, bool askFirst, bool mandatory,
                      const std::string& publicKey)
{
    if (askFirst) {
        CYesNoDlg question(mandatory ? IDS_UPDATE_QUESTION_MANDATORY : IDS_UPDATE_QUESTION);
        if (RunModal(question) != IDYES)
            return false;
    }
    CAutoUpdateDlg dialog(url, publicKey, parent);
    if (RunModal(dialog) != IDOK)
        return false;
    // Only a started installer is an update under way: the caller would
    // otherwise end the program for nothing.
    return OpenDocument(dialog.InstallerPath());
}
