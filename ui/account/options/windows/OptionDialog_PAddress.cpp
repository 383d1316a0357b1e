/*
 * Edits city and country through bindings, opens them only while online, and tells the frame at
 * the final check when either has changed.
 */
#include "ui/account/options/windows/OptionDialog_PAddress.h"

#include "netcore/requests/OnlineStatus.h"
#include "ui/account/options/windows/OptionControllerDialog.h"
#include "ui/controls/DialogTemplate.h"

namespace paddress_page {

using D = COptionDialog_PAddress;

constexpr OptionBinding kBindings[] = {
    {"UserCity", OptionBinding::kEdit, D::kCityId, -1, OptionBinding::kMaxLength, 30, 0},
    {"UserCountry", OptionBinding::kEdit, D::kCountryId, -1, OptionBinding::kMaxLength, 30, 0},
    {},
};

int TemplateId()
{
    // The registration runs once, during the first construction of the page, before the base class
    // receives the template id.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({D::kTemplateId, "Physical Address", 260, 190,
                                {{11049, K::GroupBox, "Address", 7, 7, 246, 60},
                                 {IDC_STATIC, K::Static, "&City:", 16, 24, 60, 10},
                                 {D::kCityId, K::Edit, "", 80, 22, 164, 12},
                                 {IDC_STATIC, K::Static, "Countr&y:", 16, 44, 60, 10},
                                 {D::kCountryId, K::Edit, "", 80, 42, 164, 12}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace paddress_page

COptionDialog_PAddress::COptionDialog_PAddress(CLiveOption& options)
    : COptionDialog(paddress_page::TemplateId(), paddress_page::kBindings, options)
{
}

void COptionDialog_PAddress::PreparePage()
{
    // Repeats the limit of 30 from kBindings, so both places have to change together.
    LimitText(kCityId, 30);
    LimitText(kCountryId, 30);
}

void COptionDialog_PAddress::PageLoaded()
{
    EnableControls({kCityId, kCountryId}, IsOnline());
}

bool COptionDialog_PAddress::OnPageChange(int reason)
{
    // Leaving the page for another reason reports nothing, and without a frame the change goes
    // unreported. The page never refuses.
    if (reason == kFinalCheck && AnyControlChanged({kCityId, kCountryId}) && GetController() != nullptr)
        GetController()->SetProfileChanged();
    return true;
}
