/*
 * Lets the member choose which inbox events are signalled, through four check boxes kept in the
 * per-user settings. Loading and storing both walk kBoxes, so a further box needs an entry there
 * as well as in the template. Without settings the dialog still opens, with the boxes clear, and
 * OK just closes it.
 */
#include "ui/people/windows/InOptionsDlg.h"

#include "core/settings/LiveOption.h"
#include "netcore/shared/NetworkApplication.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>

#include <cstdint>
#include <mutex>
#include <utility>

namespace {

constexpr int kOptionsGroup = 4085;

// Each box and the per-user option (section "Application") it stands for.
constexpr std::pair<int, const char*> kBoxes[] = {
    {CInOptionsDlg::kInvites, "InboxSignalInvite"},
    {CInOptionsDlg::kShares, "InboxSignalShares"},
    {CInOptionsDlg::kContacts, "InboxSignalContact"},
    {CInOptionsDlg::kComments, "InboxSignalComments"},
};

int OptionsTemplate()
{
    // The layout is registered once per process. The constructor calls this while building the
    // base class argument, so the template is known before the base receives its id.
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {CInOptionsDlg::kTemplateId, "Inbox", 251, 113,
             {
                 {kOptionsGroup, K::Custom, "Choose which inbox events you want notifications for:", 7, 7, 237, 78, 0},
                 {CInOptionsDlg::kInvites, K::CheckBox, "Invitations to &view albums", 16, 22, 220, 10, 0},
                 {CInOptionsDlg::kShares, K::CheckBox, "When someone grants me &permission to view an album", 16, 36,
                  220, 10, 0},
                 {CInOptionsDlg::kContacts, K::CheckBox, "When someone &adds me to their contact list", 16, 50, 220,
                  10, 0},
                 {CInOptionsDlg::kComments, K::CheckBox, "When someone comments on one of my &files", 16, 64, 220,
                  10, 0},
                 {IDOK, K::OwnerDrawButton, "OK", 140, 92, 50, 14, 0},
                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 194, 92, 50, 14, 0},
             }});
    });
    return CInOptionsDlg::kTemplateId;
}

QCheckBox& Box(const QWidget& dialog, int id)
{
    return *static_cast<QCheckBox*>(GetDlgItem(dialog, id));
}

} // namespace

CInOptionsDlg::CInOptionsDlg(QWidget* parent) : CVadroDlg(OptionsTemplate(), parent)
{
    OnCommandId(IDOK, [this] { OnOK(); });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

QWidget* CInOptionsDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The frame is a Custom item, built here; the other items go to the base class.
    if (item.id == kOptionsGroup)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CInOptionsDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    CLiveOption* const settings = GetUserSettings();
    for (const auto& [id, name] : kBoxes) {
        // Reset for each box, so one option's value cannot carry over to the next. Anything but
        // zero ticks the box, and OK writes back plain 0 or 1: a stored 5 shows as ticked and is
        // saved as 1.
        std::uint32_t value = 0;
        if (settings != nullptr)
            (void)settings->GetDWORD(name, value);
        Box(*this, id).setChecked(value != 0);
    }
    return true;
}

void CInOptionsDlg::OnOK()
{
    if (CLiveOption* const settings = GetUserSettings())
        for (const auto& [id, name] : kBoxes)
            settings->SetDWORD(name, Box(*this, id).isChecked() ? 1 : 0, false);
    accept();
}
