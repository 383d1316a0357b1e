/*
 * Runs the maintenance pass on a worker thread while a modal window shows its progress.
 * OnInitDialog starts WorkerBody, and the pass calls back through the host methods, which hand
 * every widget change to the window's thread. When the pass has run, OnMaintenanceDone is queued
 * to that thread, joins the worker, finishes the maintenance and enables Close. The worker and the
 * window share m_maintenance, so the object must outlive the thread.
 */
#include "database/windows/DBMaintProgressDlg.h"

#include "core/threads/PPL_Thread.h"
#include "core/text/StringIds.h"
#include "database/tables/LiveDB.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"

#include <QLabel>
#include <QThread>

#include <future>
#include <memory>

namespace {

int DBMaintProgressTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        // The step labels take CDBMaintenance's constants as control ids, so an id given to
        // ShowStep finds its label directly. The completion text lies on the same row, 108, as the
        // file counter.
        RegisterDialogTemplate({IDD_DB_MAINT_PROGRESS, "Database Maintenance", 339, 145,
                                {{IDOK, K::OwnerDrawButton, "&Close", 144, 126, 50, 14},
                                 {CDBMaintenance::kOrphanStep, K::Static, "Checking for orphaned media files...", 26, 31, 282, 8},
                                 {CDBMaintenance::kRepackStep, K::Static, "Repacking data files...", 26, 45, 282, 8},
                                 {CDBMaintenance::kReindexStep, K::Static, "Recreating index files...", 26, 59, 282, 8},
                                 {CDBMaintenance::kCacheStep, K::Static, "Cleaning file cache...", 26, 73, 282, 8},
                                 {CDBMaintenance::kReopenStep, K::Static, "Reopening database...", 26, 87, 282, 8},
                                 {IDC_STATIC, K::Static, "Processing file", 94, 108, 48, 8},
                                 {CDBMaintenance::kFileNumber, K::Static, "", 143, 108, 39, 8},
                                 {IDC_STATIC, K::Static, " of ", 188, 108, 12, 8},
                                 {CDBMaintenance::kFileCount, K::Static, "", 206, 108, 39, 8},
                                 {CDBMaintenance::kCompletedText, K::Static, "Database maintenance completed successfully.", 11, 108, 317, 8},
                                 {IDC_STATIC, K::Frame, "", 1, 120, 335, 1},
                                 {IDC_STATIC, K::Static, "Please wait while the database maintenance task is in progress...", 10, 6, 317, 12},
                                 {IDC_DB_MAINT_GROUP, K::Custom, "", 9, 19, 321, 85}}});
        return true;
    }();
    (void)registered;
    return IDD_DB_MAINT_PROGRESS;
}

Qt::Alignment AlignmentOf(const DlgItemTemplate& item)
{
    // Labels with the id IDC_STATIC can be told apart only by their text. "Processing file" ends
    // at 94 + 48 = 142 and the number's field starts at 143, so changing a text in the template
    // means changing it here too.
    if (item.text == "Processing file" || item.id == CDBMaintenance::kFileNumber)
        return Qt::AlignRight | Qt::AlignTop;
    if (item.text == " of " || item.id == CDBMaintenance::kCompletedText ||
        item.text.starts_with("Please wait"))
        return Qt::AlignHCenter | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

} // namespace

CDBMaintProgressDlg::CDBMaintProgressDlg(Services services, QWidget* parent)
    : CVadroDlg(DBMaintProgressTemplateId(), parent, IDS_MAINTENANCE_PROGRESS_TITLE, IDB_MESSAGE_BANNER),
      m_services(std::move(services)), m_maintenance(*this)
{
    // Only the Close button ends the dialog.
    OnCommandId(IDOK, [this] { QDialog::done(IDOK); });
}

CDBMaintProgressDlg::~CDBMaintProgressDlg()
{
    if (m_worker)
        (void)m_worker->Join(); // the window goes only after the pass
}

QWidget* CDBMaintProgressDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The group is a Custom item and gets its frame here; the other items are left to the base
    // class.
    if (item.id == IDC_DB_MAINT_GROUP) {
        return MakeGroupFrame();
    }
    QWidget* control = CVadroDlg::CreateDlgItem(item);
    if (auto* label = qobject_cast<QLabel*>(control); label && item.kind == DlgItemKind::Static)
        label->setAlignment(AlignmentOf(item));
    return control;
}

bool CDBMaintProgressDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // Each step line stays hidden until ShowStep names it, so the visible lines tell how far the
    // pass has come.
    for (const int id : {CDBMaintenance::kOrphanStep, CDBMaintenance::kRepackStep, CDBMaintenance::kReindexStep,
                         CDBMaintenance::kCacheStep, CDBMaintenance::kReopenStep, CDBMaintenance::kCompletedText})
        HideDlgItem(id);
    // With accept and reject empty, the disabled button leaves the user no way to end the dialog
    // before OnMaintenanceDone.
    DisableDlgItem(IDOK);
    // Busy while the pass runs; the final reopen and its messages come with
    // the ordinary cursor again.
    setCursor(Qt::WaitCursor);
    // Even a pass that ends at once only queues OnMaintenanceDone to this thread, so m_worker is
    // set by the time that runs.
    m_worker.reset(PPL_CreateThread(&CDBMaintProgressDlg::WorkerBody, this, "DBMaintWorker"));
    // Without a worker the pass never runs: the end tells the user so.
    if (!m_worker)
        (void)m_calls.Post([this] { OnMaintenanceDone(); });
    return true;
}

// The end is posted and not called, because OnMaintenanceDone joins this very thread and changes
// widgets; called from here it would wait for itself.
void CDBMaintProgressDlg::WorkerBody(PPL_Thread* /*self*/, void* dialog)
{
    auto* const window = static_cast<CDBMaintProgressDlg*>(dialog);
    window->m_maintenance.Run();
    (void)window->m_calls.Post([window] { window->OnMaintenanceDone(); });
}

void CDBMaintProgressDlg::OnMaintenanceDone()
{
    // Posting this call was the worker's last act, so the wait is short. The pointer is null when
    // no thread could be created.
    if (m_worker)
        (void)m_worker->Join();
    unsetCursor();
    // Runs after the join, so the worker no longer uses m_maintenance; Close becomes usable only
    // once this has returned.
    m_maintenance.Finish();
    ShowDlgItem(IDOK, true);
    EnableDlgItem(IDOK, true);
}

void CDBMaintProgressDlg::OnWindowThread(std::function<void()> change)
{
    // thread() is the thread the window belongs to. Reports made there, as during Finish, take
    // effect at once, while the worker's are queued and it goes on without waiting.
    if (thread() == QThread::currentThread())
        change();
    else
        (void)m_calls.Post(std::move(change));
}

void CDBMaintProgressDlg::ShowStep(int controlId)
{
    OnWindowThread([this, controlId] { ShowDlgItem(controlId, true); });
}

void CDBMaintProgressDlg::SetNumber(int controlId, int number)
{
    // The values are captured by copy, since the caller may have returned before the queued change
    // runs.
    OnWindowThread([this, controlId, number] {
        if (auto* label = qobject_cast<QLabel*>(GetDlgItem(*this, controlId)))
            label->setText(QString::number(number));
    });
}

void CDBMaintProgressDlg::ShowFileCount(int count)
{
    SetNumber(CDBMaintenance::kFileCount, count);
}

void CDBMaintProgressDlg::ShowFileNumber(int number)
{
    SetNumber(CDBMaintenance::kFileNumber, number);
}

void CDBMaintProgressDlg::ShowMessage(unsigned stringId)
{
    // On the window's own thread the message is shown directly; waiting there for a queued call
    // would block the thread that has to run it.
    if (thread() == QThread::currentThread()) {
        (void)ShowMessageDlg(stringId, IDB_MESSAGE_BANNER, this);
        return;
    }
    // A call that never runs drops the promise, which wakes the worker too.
    auto read = std::make_shared<std::promise<void>>();
    std::future<void> done = read->get_future();
    // The worker waits only if the call was accepted; after a refused Post nobody would fulfil the
    // promise.
    if (m_calls.Post([this, stringId, read] {
            (void)ShowMessageDlg(stringId, IDB_MESSAGE_BANNER, this);
            // Reached once the message dialog has returned, which lets the worker continue.
            read->set_value();
        }))
        done.wait();
}

bool CDBMaintProgressDlg::SyncImageDispatch()
{
    // A service that was not supplied counts as success. The call runs on the asking thread and is
    // not moved to the window's.
    return !m_services.syncImageDispatch || m_services.syncImageDispatch();
}

std::string CDBMaintProgressDlg::AvatarFileGuid()
{
    return m_services.avatarFileGuid ? m_services.avatarFileGuid() : std::string();
}

bool CDBMaintProgressDlg::ReopenUserDatabases()
{
    // The leading :: picks the free function; without it the method would call itself endlessly.
    return ::ReopenUserDatabases();
}

void CDBMaintProgressDlg::accept()
{
    // Only the Close button ends the dialog, and it is enabled once the pass is over.
}

void CDBMaintProgressDlg::reject()
{
    // Escape cannot interrupt the maintenance pass.
}
