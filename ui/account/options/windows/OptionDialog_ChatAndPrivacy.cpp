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

namespace {

using ChatPage = COptionDialog_ChatAndPrivacy;

constexpr int kMinMinutes = 1;
constexpr int kMaxMinutes = 120;

const OptionBinding kChatPageBindings[] = {{"ChatAvailability", OptionBinding::kRadio, ChatPage::kEveryoneId},
                                   {"SetAutoAway", OptionBinding::kCheck, ChatPage::kAutoAwayId},
                                   {"AutoAwayTime", OptionBinding::kEdit, ChatPage::kMinutesId, OptionBinding::kUnknownType,
                                    OptionBinding::kRange, kMinMinutes, kMaxMinutes},
                                   {"BrowsingBeAnon", OptionBinding::kCheck, ChatPage::kAnonymousId},
                                   {}};

int ChatPageTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        DlgItemTemplate everyone{ChatPage::kEveryoneId, K::RadioButton, "I am available to chat with &everyone",
                                 16, 20, 270, 12};
        everyone.groupStart = true;
        DlgItemTemplate contacts{ChatPage::kContactsOnlyId, K::RadioButton,
                                 "I am available to chat with &friends, family and colleagues in my contact list",
                                 16, 34, 270, 12};
        DlgItemTemplate away{ChatPage::kAutoAwayId, K::CheckBox, "&Set 'Away' status after", 16, 76, 100, 12};
        away.groupStart = true;
        RegisterDialogTemplate(
            {ChatPage::kTemplateId, "Chat and Privacy", 300, 200,
             {{11049, K::GroupBox, "Chat", 7, 7, 286, 52},
              everyone,
              contacts,
              {11050, K::GroupBox, "Away", 7, 64, 286, 32},
              away,
              {ChatPage::kMinutesId, K::Edit, "", 118, 74, 30, 14},
              {ChatPage::kMinutesSpinId, K::Custom, "", 148, 74, 10, 14},
              {IDC_STATIC, K::Static, "minute(s) of not using the computer", 161, 77, 129, 10},
              {ChatPage::kAnonymityGroupId, K::GroupBox, "Anonymity", 7, 100, 286, 30},
              {ChatPage::kAnonymousId, K::CheckBox, "&Browse anonymously", 16, 113, 228, 12},
              {11053, K::GroupBox, "Ignored contacts", 7, 136, 286, 34},
              {ChatPage::kIgnoredListId, K::OwnerDrawButton, "Manage Ignored &List...", 16, 150, 110, 16}}});
        return true;
    }();
    return registered ? ChatPage::kTemplateId : 0;
}

} // namespace

COptionDialog_ChatAndPrivacy::COptionDialog_ChatAndPrivacy(CLiveOption& options)
    : COptionDialog(ChatPageTemplateId(), kChatPageBindings, options)
{
    UseNumberEdit(kMinutesId, kMinMinutes, kMaxMinutes);
    OnCommandId(kAutoAwayId, [this] { OnAutoAwayClicked(); });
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
        spin->setRange(kMinMinutes, kMaxMinutes);
        connect(spin, &QSpinBox::valueChanged, minutes,
                [minutes](int value) { minutes->setText(QString::number(value)); });
        connect(minutes, &QLineEdit::textChanged, spin, [spin](const QString& text) {
            const QSignalBlocker quiet(spin);
            spin->setValue(text.toInt());
        });
    }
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
    const auto* away = qobject_cast<QCheckBox*>(GetDlgItem(*this, kAutoAwayId));
    const bool on = away && away->isChecked();
    EnableDlgItem(kMinutesId, on);
    EnableDlgItem(kMinutesSpinId, on);
}
