/*
 * Asks for a contact group's name and description and stores the group, either as a new one or
 * over the one being edited. The opening fills the fields once from m_group, so SetGroup has to
 * come before it. On OK the texts go through CGroupManagerSession, and the dialog closes only when
 * the store succeeded.
 */
#include "ui/people/windows/GrpAddDlg.h"

#include "core/text/ContactStringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QLineEdit>

#include <mutex>

namespace {

constexpr int kGroupAddBanner = 16046;

int GroupTemplate()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        using D = CGrpAddDlg;
        RegisterDialogTemplate({D::kTemplateId, "Group", 220, 84,
                                {
                                    {IDC_STATIC, K::Static, "Group name:", 7, 8, 60, 10, 0},
                                    {D::kName, K::Edit, "", 70, 6, 143, 14, 0},
                                    {IDC_STATIC, K::Static, "Description:", 7, 28, 60, 10, 0},
                                    {D::kDescription, K::Edit, "", 70, 26, 143, 14, 0},
                                    {IDOK, K::OwnerDrawButton, "&OK", 109, 64, 50, 14, 0},
                                    {IDCANCEL, K::OwnerDrawButton, "&Cancel", 163, 64, 50, 14, 0},
                                }});
    });
    return CGrpAddDlg::kTemplateId;
}

QLineEdit& LineEdit(const QWidget& dialog, int id)
{
    // The id must name an edit field that already exists, since the result is dereferenced at
    // once.
    return *qobject_cast<QLineEdit*>(GetDlgItem(dialog, id));
}

} // namespace

CGrpAddDlg::CGrpAddDlg(QWidget* parent, Mode mode)
    : CVadroDlg(GroupTemplate(), parent, IDS_GROUP_ADD_BANNER, kGroupAddBanner), m_mode(mode)
{
    OnCommandId(IDOK, [this] { OnOk(); });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

void CGrpAddDlg::SetGroup(const ContactGroup& group)
{
    m_mode = kEdit;
    m_group = group;
}

bool CGrpAddDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    LineEdit(*this, kName).setMaxLength(kMaxName);
    LineEdit(*this, kDescription).setMaxLength(kMaxDescription);
    LineEdit(*this, kName).setText(QString::fromStdString(m_group.name));
    LineEdit(*this, kDescription).setText(QString::fromStdString(m_group.description));
    // Connected after the first setText, so the starting state of OK comes from the explicit call
    // below and later typing updates it.
    connect(&LineEdit(*this, kName), &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    UpdateOk();
    return true;
}

void CGrpAddDlg::UpdateOk()
{
    EnableDlgItem(IDOK, !LineEdit(*this, kName).text().isEmpty());
}

void CGrpAddDlg::OnOk()
{
    const std::string name = LineEdit(*this, kName).text().toStdString();
    if (name.empty())
        return;
    // Starting from a copy keeps the fields this form does not show, which an edited group needs.
    // m_group itself changes only after the store succeeds, so a failed attempt leaves Group() as
    // it was.
    ContactGroup group = m_group;
    group.name = name;
    group.description = LineEdit(*this, kDescription).text().toStdString();
    // A group that could not be stored leaves the dialog open.
    if (m_mode == kEdit ? !CGroupManagerSession::UpdateGroup(group) : !CGroupManagerSession::CreateGroup(group))
        return;
    m_group = group;
    CGroupManagerSession::RefreshContactPane();
    accept();
}
