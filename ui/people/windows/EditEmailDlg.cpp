/*
 * Edits one name and address pair. SetValues stores the pair, OnInitDialog shows it in the edit
 * fields, and OnOK takes the fields back once ValidateEmailAddress agrees; GetValues then returns
 * it. Until then the stored pair stays as it was.
 */
#include "ui/people/windows/EditEmailDlg.h"

#include "core/text/StringIds.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/people/EmailAddress.h"

#include <QLineEdit>

namespace {

constexpr int kNameLimit = 40;
constexpr int kAddressLimit = 80;

int EditEmailTemplate()
{
    // A local static is initialised once, so the template is registered on the first call only.
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CEditEmailDlg;
        RegisterDialogTemplate({D::kTemplateId,
                                "Email Address",
                                220,
                                70,
                                {
                                    {IDC_STATIC, K::Static, "Name:", 7, 9, 40, 9},
                                    {D::IDC_NAME, K::Edit, "", 50, 7, 163, 12},
                                    {IDC_STATIC, K::Static, "Email:", 7, 27, 40, 9},
                                    {D::IDC_ADDRESS, K::Edit, "", 50, 25, 163, 12},
                                    {IDOK, K::OwnerDrawButton, "&OK", 99, 50, 55, 14},
                                    {IDCANCEL, K::OwnerDrawButton, "&Cancel", 158, 50, 55, 14},
                                }});
        return true;
    }();
    (void)registered;
    return CEditEmailDlg::kTemplateId;
}

QLineEdit* Edit(const QWidget& dialog, int id)
{
    return qobject_cast<QLineEdit*>(GetDlgItem(dialog, id));
}

} // namespace

CEditEmailDlg::CEditEmailDlg(QWidget* parent)
    : CVadroDlg(EditEmailTemplate(), parent, IDS_EDIT_EMAIL_BANNER, IDB_ACCESS_BANNER)
{
    OnCommandId(IDOK, [this] { OnOK(); });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

// Must be called before the dialog is run; later calls do not reach the edit fields.
void CEditEmailDlg::SetValues(const std::string& name, const std::string& address)
{
    m_name = name;
    m_address = address;
}

void CEditEmailDlg::GetValues(std::string& name, std::string& address) const
{
    name = m_name;
    address = m_address;
}

bool CEditEmailDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    QLineEdit* const name = Edit(*this, IDC_NAME);
    QLineEdit* const address = Edit(*this, IDC_ADDRESS);
    // The limit also cuts text set by the program: a stored name of 45 characters appears as its
    // first 40, and OK then stores that.
    name->setMaxLength(kNameLimit);
    address->setMaxLength(kAddressLimit);
    name->setText(QString::fromStdString(m_name));
    address->setText(QString::fromStdString(m_address));
    const auto enableOK = [this, address] { EnableDlgItem(IDOK, !address->text().isEmpty()); };
    connect(address, &QLineEdit::textChanged, this, enableOK);
    // The texts were set before the connection was made, so the first state is computed directly:
    // without a stored address OK starts disabled.
    enableOK();
    return true;
}

void CEditEmailDlg::OnOK()
{
    const std::string address = Edit(*this, IDC_ADDRESS)->text().toStdString();
    // Returns before either member is written, so name and address change together or not at all.
    if (!ValidateEmailAddress(address))
        return;
    m_name = Edit(*this, IDC_NAME)->text().toStdString();
    m_address = address;
    accept();
}
