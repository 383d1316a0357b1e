/*
 * Lays out the Electronic Address page and binds its email and website edits to their options. The
 * lengths are limited before loading, and the edits are enabled or disabled once loading is done.
 */
#include "ui/account/options/windows/OptionDialog_EAddress.h"

#include "netcore/requests/OnlineStatus.h"
#include "ui/account/options/windows/OptionControllerDialog.h"
#include "ui/controls/DialogTemplate.h"

namespace eaddress_page {

using D = COptionDialog_EAddress;

// The lengths 80 and 254 are repeated in PreparePage, which stops longer typing; keep the pairs
// equal.
constexpr OptionBinding kBindings[] = {
    {"UserEmail", OptionBinding::kEdit, D::kEmailId, -1, OptionBinding::kMaxLength, 80, 0},
    {"UserURL", OptionBinding::kEdit, D::kWebsiteId, -1, OptionBinding::kMaxLength, 254, 0},
    {},
};

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({D::kTemplateId, "Electronic Address", 260, 190,
                                {{11049, K::GroupBox, "Contact", 7, 7, 246, 60},
                                 {IDC_STATIC, K::Static, "&Email:", 16, 24, 60, 10},
                                 {D::kEmailId, K::Edit, "", 80, 22, 164, 12},
                                 {IDC_STATIC, K::Static, "&Website:", 16, 44, 60, 10},
                                 {D::kWebsiteId, K::Edit, "", 80, 42, 164, 12}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace eaddress_page

COptionDialog_EAddress::COptionDialog_EAddress(CLiveOption& options)
    : COptionDialog(eaddress_page::TemplateId(), eaddress_page::kBindings, options)
{
}

void COptionDialog_EAddress::PreparePage()
{
    LimitText(kEmailId, 80);
    LimitText(kWebsiteId, 254);
}

void COptionDialog_EAddress::PageLoaded()
{
    // Asked once as the page opens, so a connection gained or lost later does not change the
    // edits.
    EnableControls({kEmailId, kWebsiteId}, IsOnline());
}

bool COptionDialog_EAddress::OnPageChange(int reason)
{
    // The final check is the last moment the edits can differ from the stored options; after
    // saving, the change could no longer be seen. A page without a frame has no controller to
    // tell.
    if (reason == kFinalCheck && AnyControlChanged({kEmailId, kWebsiteId}) && GetController() != nullptr)
        GetController()->SetProfileChanged();
    return true;
}
