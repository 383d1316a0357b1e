/*
 * Builds the Chat and Privacy page: the binding table covers its options, and the code adds the
 * arrows beside the minutes and the enabling of both. The constructor registers the template, the
 * number range and the click handlers before the page opens, CreateDlgItem supplies the spin box,
 * and PreparePage ties it to the minutes edit before the options are loaded. Only the edit is
 * bound, and it passes its text on, so loaded minutes reach the spin box as well.
 */
#include "ui/account/options/windows/OptionDialog_ChatAndPrivacy.h"

#include "imaging/windows/ModalRunner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/people/windows/BlockedDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace chat_page {

using D = COptionDialog_ChatAndPrivacy;

// Shared by the table's range check, the number edit and the spin box, so the three cannot drift
// apart.
constexpr int kMinMinutes = 1;
constexpr int kMaxMinutes = 120;

// The radio row names only the first button; the second is found through its place in the
// template, so the two must stay next to each other there.
const OptionBinding kBindings[] = {{"ChatAvailability", OptionBinding::kRadio, D::kEveryoneId},
                                   {"SetAutoAway", OptionBinding::kCheck, D::kAutoAwayId},
                                   {"AutoAwayTime", OptionBinding::kEdit, D::kMinutesId, OptionBinding::kUnknownType,
                                    OptionBinding::kRange, kMinMinutes, kMaxMinutes},
                                   {"BrowsingBeAnon", OptionBinding::kCheck, D::kAnonymousId},
                                   {}};

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        DlgItemTemplate everyone{D::kEveryoneId, K::RadioButton, "I am available to chat with &everyone",
                                 16, 20, 270, 12};
        everyone.groupStart = true;
        DlgItemTemplate contacts{D::kContactsOnlyId, K::RadioButton,
                                 "I am available to chat with &friends, family and colleagues in my contact list",
                                 16, 34, 270, 12};
        DlgItemTemplate away{D::kAutoAwayId, K::CheckBox, "&Set 'Away' status after", 16, 76, 100, 12};
        // Ends the chat radio group. Without it MakeAdapter would walk on and take this check box
        // for a third choice.
        away.groupStart = true;
        RegisterDialogTemplate(
            {D::kTemplateId, "Chat and Privacy", 300, 200,
             {{11049, K::GroupBox, "Chat", 7, 7, 286, 52},
              everyone,
              contacts,
              {11050, K::GroupBox, "Away", 7, 64, 286, 32},
              away,
              {D::kMinutesId, K::Edit, "", 118, 74, 30, 14},
              {D::kMinutesSpinId, K::Custom, "", 148, 74, 10, 14},
              {IDC_STATIC, K::Static, "minute(s) of not using the computer", 161, 77, 129, 10},
              {D::kAnonymityGroupId, K::GroupBox, "Anonymity", 7, 100, 286, 30},
              {D::kAnonymousId, K::CheckBox, "&Browse anonymously", 16, 113, 228, 12},
              {11053, K::GroupBox, "Ignored contacts", 7, 136, 286, 34},
              {D::kIgnoredListId, K::OwnerDrawButton, "Manage Ignored &List...", 16, 150, 110, 16}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace chat_page

COptionDialog_ChatAndPrivacy::COptionDialog_ChatAndPrivacy(CLiveOption& options)
    : COptionDialog(chat_page::TemplateId(), chat_page::kBindings, options)
{
    UseNumberEdit(kMinutesId, chat_page::kMinMinutes, chat_page::kMaxMinutes);
    OnCommandId(kAutoAwayId, [this] { OnAutoAwayClicked(); });
    // The dialog's result is dropped, as nothing on this page depends on it.
    OnCommandId(kIgnoredListId, [this] {
        CBlockedDlg dialog(this);
        (void)RunModal(dialog);
    });
}

QWidget* COptionDialog_ChatAndPrivacy::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id != kMinutesSpinId)
        return COptionDialog::CreateDlgItem(item);
    // Only the arrows show: the minutes edit beside it holds the number.
    auto* spin = new QSpinBox;
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    return spin;
}

void COptionDialog_ChatAndPrivacy::PreparePage()
{
    auto* minutes = qobject_cast<QLineEdit*>(GetDlgItem(*this, kMinutesId));
    if (auto* spin = qobject_cast<QSpinBox*>(GetDlgItem(*this, kMinutesSpinId)); spin && minutes) {
        // Set before the connections: a new QSpinBox stands at 0, so the range moves it to 1, and
        // a connected edit would be overwritten with that.
        spin->setRange(chat_page::kMinMinutes, chat_page::kMaxMinutes);
        connect(spin, &QSpinBox::valueChanged, minutes,
                [minutes](int value) { minutes->setText(QString::number(value)); });
        connect(minutes, &QLineEdit::textChanged, spin, [spin](const QString& text) {
            // Without the blocker the clamped value would come back while the user types: clearing
            // the edit gives 0, the spin box makes it 1, and the edit would show 1 again. In the
            // same way 200 would turn into 120 at once.
            const QSignalBlocker quiet(spin);
            spin->setValue(text.toInt());
        });
    }
    // The pattern also matches empty text, so the edit can be cleared while typing.
    if (minutes)
        minutes->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), minutes));
    // Loaded and saved, yet never shown.
    for (const int id : {kAnonymousId, kAnonymityGroupId}) {
        HideDlgItem(id);
        DisableDlgItem(id);
    }
}

void COptionDialog_ChatAndPrivacy::OnAutoAwayClicked()
{
    // A missing check box counts as off. The edit and the arrows change together because both set
    // the same number.
    const auto* away = qobject_cast<QCheckBox*>(GetDlgItem(*this, kAutoAwayId));
    const bool on = away && away->isChecked();
    EnableDlgItem(kMinutesId, on);
    EnableDlgItem(kMinutesSpinId, on);
}
