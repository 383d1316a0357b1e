/*
 * Shows a description text on an options page that binds no options; the text is kept from
 * construction until the page has loaded.
 */
#include "ui/account/options/windows/OptCatDescDlg.h"

#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QLabel>

namespace {

// A default row is of kind kEnd, so the table closes at once.
constexpr OptionBinding kNoBindings[] = {{}};

int OptCatDescTemplateId()
{
    // Registers the template only once, before the base constructor receives its id.
    static const bool registered = [] {
        RegisterDialogTemplate({COptCatDescDlg::kTemplateId, "", 260, 190,
                                {{COptCatDescDlg::kDescriptionId, DlgItemKind::Static, "", 10, 10, 240, 60}}});
        return true;
    }();
    return registered ? COptCatDescDlg::kTemplateId : 0;
}

} // namespace

COptCatDescDlg::COptCatDescDlg(const std::string& description, CLiveOption& options)
    : COptionDialog(OptCatDescTemplateId(), kNoBindings, options), m_description(description)
{
}

void COptCatDescDlg::PageLoaded()
{
    if (auto* text = qobject_cast<QLabel*>(GetDlgItem(*this, kDescriptionId)))
        text->setText(QString::fromStdString(m_description));
}
