#include "ui/account/options/windows/OptionDialog_MyImages.h"

#include "core/settings/AdultPassword.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/account/windows/EnterPasswordDlg.h"
#include "ui/account/windows/SetPasswordDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>

namespace {

using MyImagesPage = COptionDialog_MyImages;

const OptionBinding kMyImagesPageBindings[] = {{"ImageSelectMinSize", OptionBinding::kList, MyImagesPage::kMinimumSizeId},
                                   {"DoScanImage", OptionBinding::kCheck, MyImagesPage::kScanPicturesId},
                                   {"DoScanVideo", OptionBinding::kCheck, MyImagesPage::kScanVideoId},
                                   {"DoScanAudio", OptionBinding::kCheck, MyImagesPage::kScanAudioId},
                                   {"ShowAdultContent", OptionBinding::kCheck, MyImagesPage::kAdultContentId},
                                   {"PlayOnDblClickLocal", OptionBinding::kCheck, MyImagesPage::kPlayLocalId},
                                   {"PlayOnDblClickRemote", OptionBinding::kCheck, MyImagesPage::kPlayRemoteId},
                                   {}};

int MyImagesPageTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {MyImagesPage::kTemplateId, "Media Files", 300, 196,
             {{11049, K::GroupBox, "Pictures", 7, 7, 286, 30},
              {IDC_STATIC, K::Static, "&Minimum size:", 16, 20, 64, 10},
              {MyImagesPage::kMinimumSizeId, K::ComboBox, "", 80, 18, 120, 14},
              {11050, K::GroupBox, "Scan for", 7, 42, 286, 30},
              {MyImagesPage::kScanPicturesId, K::CheckBox, "&Pictures", 16, 55, 60, 12},
              {MyImagesPage::kScanVideoId, K::CheckBox, "&Video", 90, 55, 60, 12},
              {MyImagesPage::kScanAudioId, K::CheckBox, "&Audio", 164, 55, 60, 12},
              {11051, K::GroupBox, "Adult content", 7, 78, 286, 46},
              {MyImagesPage::kAdultContentId, K::CheckBox, "Show &content marked as 'Adult'", 16, 91, 270, 12},
              {MyImagesPage::kAdultPasswordId, K::OwnerDrawButton, "&Set Adult Password...", 16, 105, 100, 16},
              {11052, K::GroupBox, "Playing", 7, 130, 286, 60},
              {MyImagesPage::kPlayLocalId, K::CheckBox, "Play &local files immediately when thumbnail is double-clicked",
               16, 144, 270, 12},
              {MyImagesPage::kPlayRemoteId, K::CheckBox, "Play &remote files immediately when thumbnail is double-clicked",
               16, 164, 270, 12}}});
        return true;
    }();
    return registered ? MyImagesPage::kTemplateId : 0;
}

} // namespace

COptionDialog_MyImages::COptionDialog_MyImages(CLiveOption& options)
    : COptionDialog(MyImagesPageTemplateId(), kMyImagesPageBindings, options)
{
    OnCommandId(kAdultContentId, [this] { OnAdultContentClicked(); });
    OnCommandId(kAdultPasswordId, [this] { OnSetAdultPassword(); });
}

void COptionDialog_MyImages::PreparePage()
{
    FillList(kMinimumSizeId, "0|No Minimum|1|1/3 Megapixel|2|1/2 Megapixel|3|1 Megapixel");
}

void COptionDialog_MyImages::OnAdultContentClicked()
{
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(*this, kAdultContentId));
    if (box == nullptr)
        return;
    // The click has ticked or cleared the box already: it stands only once
    // the password, when there is one, was given.
    if (HasAdultPassword(Options())) {
        CEnterPasswordDlg prompt(Options(), this);
        if (RunModal(prompt) != IDOK)
            box->setChecked(!box->isChecked());
    }
}

void COptionDialog_MyImages::OnSetAdultPassword()
{
    CSetPasswordDlg dialog(Options(), this);
    if (RunModal(dialog) == IDOK)
        StoreAdultPassword(Options(), dialog.GetNewPassword());
}
