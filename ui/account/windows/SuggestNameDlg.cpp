/*
 * Shows suggested names as radio buttons, followed by one for typing a different name, and keeps
 * the current choice as text. The template always holds five buttons; OnInitDialog labels them and
 * hides those not needed for the names at hand. Clicks and the initial selection both go through
 * Choose, which keeps the checked button and m_chosen in step. Positions passed to Choose count
 * from 1, while kRadioIds and m_names count from 0.
 */
#include "ui/account/windows/SuggestNameDlg.h"

#include "app/services/StringResource.h"
#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QRadioButton>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kSuggestBanner = 16048;

int SuggestNameTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = CSuggestNameDlg;
        DialogTemplate dialog{D::kTemplateId, "Project Tulk", 220, 124,
                              {{IDC_STATIC, K::Static,
                                "This user name already exists. You may choose from one of the following available "
                                "names or you may type in a new name. ",
                                7, 7, 206, 26}}};
        // One row more than kMaxNames, for the different-name button. Rows are 12 units apart: k =
        // 0 sits at 36 and k = 4 at 84, ending at 94, just above the buttons at 102.
        for (int k = 0; k <= D::kMaxNames; ++k)
            dialog.items.push_back({D::kRadioIds[k], K::Custom, "", 14, 36 + 12 * k, 199, 10});
        dialog.items.push_back({IDOK, K::OwnerDrawButton, "&OK", 109, 102, 50, 16});
        dialog.items.push_back({IDCANCEL, K::OwnerDrawButton, "&Cancel", 163, 102, 50, 16});
        RegisterDialogTemplate(std::move(dialog));
        return true;
    }();
    return registered ? CSuggestNameDlg::kTemplateId : 0;
}

} // namespace

CSuggestNameDlg::CSuggestNameDlg(const std::vector<std::string>& names, QWidget* parent)
    : CVadroDlg(SuggestNameTemplateId(), parent, IDS_NAME_TAKEN_BANNER, kSuggestBanner), m_names(names)
{
    // Surplus names are dropped from the end. Without this limit a fifth name would take the last
    // button and leave none for a different name.
    if (m_names.size() > kMaxNames)
        m_names.resize(kMaxNames);
}

QWidget* CSuggestNameDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    const auto* found = std::find(std::begin(kRadioIds), std::end(kRadioIds), item.id);
    if (found == std::end(kRadioIds))
        return CVadroDlg::CreateDlgItem(item);
    auto* radio = new QRadioButton;
    // Position in the table plus one: id 12134 is at index 2, so its button calls Choose(3).
    const int k = static_cast<int>(found - std::begin(kRadioIds)) + 1;
    connect(radio, &QRadioButton::clicked, this, [this, k] { Choose(k); });
    return radio;
}

bool CSuggestNameDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    const int count = static_cast<int>(m_names.size());
    for (int k = 0; k <= kMaxNames; ++k) {
        auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(*this, kRadioIds[k]));
        if (radio == nullptr)
            continue;
        // With two names, buttons 0 and 1 show them, button 2 offers a different name, and 3 and 4
        // are hidden. With no names, button 0 is the different-name one.
        radio->setText(QString::fromStdString(k < count ? m_names[static_cast<std::size_t>(k)]
                                                        : StringFromResource(IDS_CHOOSE_DIFFERENT_NAME)));
        // The buttons after the one for a different name stay hidden.
        radio->setVisible(k <= count);
    }
    if (auto* first = qobject_cast<QRadioButton*>(GetDlgItem(*this, kRadioIds[0]))) {
        first->setChecked(true);
        first->setFocus();
    }
    // QRadioButton emits clicked for user clicks, not for setChecked, so the choice has to be
    // recorded here. Otherwise OK without a click would return an empty name although the first
    // suggestion is checked.
    Choose(1);
    return false;
}

void CSuggestNameDlg::Choose(int k)
{
    // Only the shown buttons: the names and the one after them.
    if (k < 1 || static_cast<std::size_t>(k - 1) > m_names.size())
        return;
    // Needed when Choose is called from code; after a real click the button is already checked. As
    // setChecked emits no clicked signal, this does not call Choose again.
    if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(*this, kRadioIds[k - 1])))
        radio->setChecked(true);
    // The button after the last name stands for a name of the member's own.
    m_chosen = static_cast<std::size_t>(k - 1) == m_names.size() ? std::string()
                                                                  : m_names.at(static_cast<std::size_t>(k - 1));
}
