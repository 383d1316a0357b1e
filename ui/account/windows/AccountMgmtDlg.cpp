/*
 * Lets the member pick one of the accounts stored on this computer. The constructor registers the
 * layout through TemplateId, CreateDlgItem builds the list and the link, and OnInitDialog fills
 * the list. A row shows names but carries the account's GUID as user data, which accept() copies
 * to m_selected and, if the box is ticked, to the "DefaultUser" setting. Callers read
 * GetSelectedGuid after an Accepted result.
 */
#include "ui/account/windows/AccountMgmtDlg.h"

#include "core/settings/LiveOption.h"
#include "core/text/TitleStringIds.h"
#include "ui/account/LocalAccounts.h"
#include "ui/account/windows/ProgramIcon.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/StaticLink.h"

#include <QCheckBox>
#include <QListWidget>

#include <utility>

namespace {

constexpr int kAccountsBanner = 16048;

// The static runs its initialiser on the first call only, so the layout is registered once however
// many dialogs are made. The constructor calls this while building the base class argument, which
// puts the template in place before the base receives its id.
int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CAccountMgmtDlg;
        RegisterDialogTemplate(
            {D::kTemplateId, "Project Tulk", 259, 218,
             {{IDC_STATIC, K::Static, "The following Project Tulk usernames are available on this computer.", 10, 10,
               239, 18},
              {D::kListId, K::Custom, "", 10, 32, 239, 110},
              {D::kAlwaysUseId, K::CheckBox, "&Always sign in with the selected account", 10, 148, 239, 10},
              {D::kNewAccountLinkId, K::Custom, "Create a new account or sign in with a different account", 10, 166,
               239, 10},
              {IDC_STATIC, K::Frame, "", 7, 186, 245, 1},
              {IDOK, K::OwnerDrawButton, "&Start Project Tulk", 118, 194, 80, 16},
              {IDCANCEL, K::OwnerDrawButton, "&Cancel", 202, 194, 50, 16}}});
        return true;
    }();
    return registered ? CAccountMgmtDlg::kTemplateId : 0;
}

} // namespace

CAccountMgmtDlg::CAccountMgmtDlg(std::string rootKey, CLiveOption& globalSettings, QWidget* parent)
    : CVadroDlg(TemplateId(), parent, IDS_ACCOUNTS_BANNER, kAccountsBanner), m_rootKey(std::move(rootKey)),
      m_global(globalSettings)
{
}

QListWidget* CAccountMgmtDlg::List() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(*this, kListId));
}

QCheckBox* CAccountMgmtDlg::AlwaysUse() const
{
    return qobject_cast<QCheckBox*>(GetDlgItem(*this, kAlwaysUseId));
}

QWidget* CAccountMgmtDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == kListId) {
        auto* list = new QListWidget;
        // Rows are placed by their text as they are added, so a row number says nothing about the
        // order of ListLocalAccounts; the GUID has to come from the item itself.
        list->setSortingEnabled(true);
        // A double click goes through accept(), so the tick box is honoured here too.
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
        return list;
    }
    if (item.id == kNewAccountLinkId) {
        auto* link = new CStaticLink(Theme());
        link->setText(QString::fromStdString(item.text));
        // Ends the dialog past accept(): no GUID is set and "DefaultUser" stays as it was.
        link->SetClickHandler([this](CStaticLink&, void*) { done(kNewAccount); }, nullptr);
        return link;
    }
    return CVadroDlg::CreateDlgItem(item);
}

bool CAccountMgmtDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // Has to follow the base initialisation, since List() finds no control before it.
    Fill();
    setWindowIcon(ProgramIcon());
    return true;
}

void CAccountMgmtDlg::Fill()
{
    QListWidget* const list = List();
    if (list == nullptr)
        return;
    // Declared outside the loop so that it outlives every store opened with its address.
    CLiveOptionFilter letEverythingThrough;
    for (const std::string& guid : ListLocalAccounts(m_rootKey)) {
        CLiveOption store;
        if (!store.Open(m_rootKey + "\\" + guid, &letEverythingThrough))
            continue;
        store.Register("Username", "Profile", CLiveOption::OPTION_STRING, 0);
        store.Register("ScreenName", "Profile", CLiveOption::OPTION_STRING, 0);
        std::string user;
        std::string screen;
        if (!store.GetString("Username", user) || !store.GetString("ScreenName", screen))
            continue; // not offered, still an account
        // User "anna" with screen name "Anna B" gives the row "anna (Anna B)".
        auto* item = new QListWidgetItem(QString::fromStdString(user + " (" + screen + ")"));
        item->setData(Qt::UserRole, QString::fromStdString(guid));
        list->addItem(item);
    }
    // Preselects the first row in sorted order, so accept() has an account without a click; an
    // empty list has no current row.
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// m_selected is filled in accept() alone, so before that, or after a cancel, this empties `guid`
// and returns false.
bool CAccountMgmtDlg::GetSelectedGuid(std::string& guid) const
{
    guid = m_selected;
    return !guid.empty();
}

// Without a current row nothing is stored and the dialog stays open.
void CAccountMgmtDlg::accept()
{
    const QListWidget* const list = List();
    const QListWidgetItem* const item = list != nullptr ? list->currentItem() : nullptr;
    if (item == nullptr)
        return;
    m_selected = item->data(Qt::UserRole).toString().toStdString();
    const QCheckBox* const always = AlwaysUse();
    // An unticked box writes an empty string, which clears an earlier default; ChooseUserAccount
    // takes an empty value as no default.
    m_global.SetString("DefaultUser", always != nullptr && always->isChecked() ? m_selected : std::string(), false);
    CVadroDlg::accept();
}
