/*
 * Shows the failed-update message from a template registered on first use. The base class makes
 * the ordinary controls, CreateDlgItem adds the link, and OnInitDialog gives it the address stored
 * by the constructor.
 */
#include "ui/controls/UpdateErrDlg.h"

#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticLink.h"

namespace {

int UpdateErrTemplateId()
{
    // The static's initializer runs once, so later dialogs don't register the template again. The
    // constructor calls this while preparing the base class's arguments, so the template exists
    // before CVadroDlg gets its id.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {CUpdateErrDlg::kTemplateId, "Update", 230, 92,
             {{IDC_STATIC, K::Icon, "", 10, 10, 20, 20, IDI_WARNING_ICON},
              {IDC_STATIC, K::Static,
               "An error occurred retrieving this Project Tulk update.  Please go to our website to download this "
               "update.",
               38, 10, 182, 28},
              {CUpdateErrDlg::kLinkId, K::Custom, "Project Tulk Website", 38, 42, 120, 10},
              {IDC_STATIC, K::Frame, "", 7, 60, 216, 1},
              {IDOK, K::OwnerDrawButton, "&OK", 173, 68, 50, 16}}});
        return true;
    }();
    return registered ? CUpdateErrDlg::kTemplateId : 0;
}

} // namespace

CUpdateErrDlg::CUpdateErrDlg(const QString& updatePageUrl, QWidget* parent)
    : CVadroDlg(UpdateErrTemplateId(), parent, IDS_PRODUCT_NAME, IDB_MESSAGE_BANNER),
      m_url(updatePageUrl)
{
}

QWidget* CUpdateErrDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id != kLinkId)
        return CVadroDlg::CreateDlgItem(item);
    auto* link = new CStaticLink(Theme());
    link->setText(QString::fromStdString(item.text));
    return link;
}

bool CUpdateErrDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The cast gives null if the item is absent or of another type, and the address is then left
    // unset.
    if (auto* link = dynamic_cast<CStaticLink*>(GetDlgItem(*this, kLinkId)))
        link->SetUrl(m_url);
    return true;
}
