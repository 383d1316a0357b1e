/*
 * Explains database maintenance and asks for consent before the progress window runs modally over
 * this one. The services given at construction are only kept here until OnProceed hands them on.
 * Both buttons end the dialog with their own id.
 */
#include "database/windows/DBMaintDlg.h"

#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"

#include <QLabel>

namespace {

constexpr const char* kNote = "NOTE: If you have many albums and files, maintenance may take several minutes.";

int DBMaintTemplateId()
{
    // Registration runs once, however often the dialog is opened.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {IDD_DB_MAINT, "Database Maintenance", 339, 109,
             {{IDOK, K::OwnerDrawButton, "&Proceed", 116, 90, 50, 14},
              {IDCANCEL, K::OwnerDrawButton, "&Cancel", 171, 90, 50, 14},
              {IDC_STATIC, K::Static,
               "Over time the Project Tulk database will contain references to files, contacts, thumbnails and "
               "other information which is \"stale\".  ",
               9, 6, 318, 25},
              {IDC_STATIC, K::Static,
               "This database maintenance tool will recover disk space and rebuild the database to make it as "
               "efficient as possible.",
               9, 35, 318, 25},
              {IDC_STATIC, K::Frame, "", 2, 63, 335, 1},
              {IDC_STATIC, K::Static, kNote, 2, 70, 335, 11},
              {IDC_STATIC, K::Frame, "", 2, 85, 335, 1}}});
        return true;
    }();
    (void)registered;
    return IDD_DB_MAINT;
}

} // namespace

CDBMaintDlg::CDBMaintDlg(CDBMaintProgressDlg::Services services, QWidget* parent)
    : CVadroDlg(DBMaintTemplateId(), parent, IDS_MAINTENANCE_TITLE, IDB_MESSAGE_BANNER), m_services(std::move(services))
{
    OnCommandId(IDOK, [this] { OnProceed(); });
    OnCommandId(IDCANCEL, [this] { done(IDCANCEL); });
}

void CDBMaintDlg::OnProceed()
{
    // The services are copied, so the member stays intact. exec returns when the progress window
    // has ended, and this dialog then closes with IDOK without looking at whether the pass
    // completed.
    CDBMaintProgressDlg progress(m_services, this);
    progress.exec();
    done(IDOK);
}
