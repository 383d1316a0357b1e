/*
 * Offers the media settings, with the size list and the check boxes tied to options through
 * kBindings. The adult content box and its password button need more than a binding, so each has a
 * click handler: one asks for the password and undoes the click if it is not given, the other sets
 * a new password. Both handlers act at the click and not when the page is saved.
 */
#include "ui/account/options/windows/OptionDialog_MyImages.h"

#include "core/settings/AdultPassword.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/account/windows/EnterPasswordDlg.h"
#include "ui/account/windows/SetPasswordDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>

namespace my_images_page {

using D = COptionDialog_MyImages;

// "ShowAdultContent" is bound here and its box is also watched by OnAdultContentClicked. A refused
// click therefore has to put the box back, or the binding would see a state the member was not
// allowed to set.
const OptionBinding kBindings[] = {{"ImageSelectMinSize", OptionBinding::kList, D::kMinimumSizeId},
                                   {"DoScanImage", OptionBinding::kCheck, D::kScanPicturesId},
                                   {"DoScanVideo", OptionBinding::kCheck, D::kScanVideoId},
                                   {"DoScanAudio", OptionBinding::kCheck, D::kScanAudioId},
                                   {"ShowAdultContent", OptionBinding::kCheck, D::kAdultContentId},
                                   {"PlayOnDblClickLocal", OptionBinding::kCheck, D::kPlayLocalId},
                                   {"PlayOnDblClickRemote", OptionBinding::kCheck, D::kPlayRemoteId},
                                   {}};

int TemplateId()
{
    // Registers the template once, on the first page created, however often the page is opened
    // afterwards.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {D::kTemplateId, "Media Files", 300, 196,
             {{11049, K::GroupBox, "Pictures", 7, 7, 286, 30},
              {IDC_STATIC, K::Static, "&Minimum size:", 16, 20, 64, 10},
              {D::kMinimumSizeId, K::ComboBox, "", 80, 18, 120, 14},
              {11050, K::GroupBox, "Scan for", 7, 42, 286, 30},
              {D::kScanPicturesId, K::CheckBox, "&Pictures", 16, 55, 60, 12},
              {D::kScanVideoId, K::CheckBox, "&Video", 90, 55, 60, 12},
              {D::kScanAudioId, K::CheckBox, "&Audio", 164, 55, 60, 12},
              {11051, K::GroupBox, "Adult content", 7, 78, 286, 46},
              {D::kAdultContentId, K::CheckBox, "Show &content marked as 'Adult'", 16, 91, 270, 12},
              {D::kAdultPasswordId, K::OwnerDrawButton, "&Set Adult Password...", 16, 105, 100, 16},
              {11052, K::GroupBox, "Playing", 7, 130, 286, 60},
              {D::kPlayLocalId, K::CheckBox, "Play &local files immediately when thumbnail is double-clicked",
               16, 144, 270, 12},
              {D::kPlayRemoteId, K::CheckBox, "Play &remote files immediately when thumbnail is double-clicked",
               16, 164, 270, 12}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace my_images_page

COptionDialog_MyImages::COptionDialog_MyImages(CLiveOption& options)
    : COptionDialog(my_images_page::TemplateId(), my_images_page::kBindings, options)
{
    OnCommandId(kAdultContentId, [this] { OnAdultContentClicked(); });
    OnCommandId(kAdultPasswordId, [this] { OnSetAdultPassword(); });
}

void COptionDialog_MyImages::PreparePage()
{
    // Value and label alternate, divided by "|": "2|1/2 Megapixel" offers the label "1/2
    // Megapixel" for the value 2. The slash belongs to the label.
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
        // Asked in both directions, for showing the content and for hiding it. Without a password
        // set, the click simply stands.
        CEnterPasswordDlg prompt(Options(), this);
        // Example: the box is clear and the click ticks it. If the prompt is cancelled,
        // isChecked() is true, so the box is set to false and is clear again.
        if (RunModal(prompt) != IDOK)
            box->setChecked(!box->isChecked());
    }
}

void COptionDialog_MyImages::OnSetAdultPassword()
{
    CSetPasswordDlg dialog(Options(), this);
    // The password is stored right after the dialog's OK, with no part in the bindings. From then
    // on HasAdultPassword decides whether a click on the box brings up the prompt.
    if (RunModal(dialog) == IDOK)
        StoreAdultPassword(Options(), dialog.GetNewPassword());
}
