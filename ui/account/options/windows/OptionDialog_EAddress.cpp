#include "ui/account/options/windows/OptionDialog_EAddress.h"

#include "netcore/signin/OnlineStatus.h"
#include "ui/account/options/windows/OptionControllerDialog.h"
#include "ui/controls/DialogTemplate.h"

namespace {

using EAddressPage = COptionDialog_EAddress;

constexpr OptionBinding kEAddressPageBindings[] = {
    {"UserEmail", OptionBinding::kEdit, EAddressPage::kEmailId, -1, OptionBinding::kMaxLength, 80, 0},
    {"UserURL", OptionBinding::kEdit, EAddressPage::kWebsiteId, -1, OptionBinding::kMaxLength, 254, 0},
    {},
};

int EAddressPageTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({EAddressPage::kTemplateId, "Electronic Address", 260, 190,
                                {{11049, K::GroupBox, "Contact", 7, 7, 246, 60},
                                 {IDC_STATIC, K::Static, "&Email:", 16, 24, 60, 10},
                                 {EAddressPage::kEmailId, K::Edit, "", 80, 22, 164, 12},
                                 {IDC_STATIC, K::Static, "&Website:", 16, 44, 60, 10},
                                 {EAddressPage::kWebsiteId, K::Edit, "", 80, 42, 164, 12}}});
        return true;
    }();
    return registered ? EAddressPage::kTemplateId : 0;
}

} // namespace

COptionDialog_EAddress::COptionDialog_EAddress(CLiveOption& options) : COptionDialog(EAddressPageTemplateId(), kEAddressPageBindings, options)
{
}

void COptionDialog_EAddress::PreparePage()
{
    LimitText(kEmailId, 80);
    LimitText(kWebsiteId, 254);
}

void COptionDialog_EAddress::PageLoaded()
{
    EnableControls({kEmailId, kWebsiteId}, IsOnline());
}

bool COptionDialog_EAddress::OnPageChange(int reason)
{
    if (reason == kFinalCheck && AnyControlChanged({kEmailId, kWebsiteId}) && GetController() != nullptr)
        GetController()->SetProfileChanged();
    return true;
}
