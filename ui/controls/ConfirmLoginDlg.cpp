/*
 * Builds the sign-in prompt from a dialog template registered on first use, swaps in a bitmap for
 * its picture item, and reports a refusal as IDCANCEL.
 */
#include "ui/controls/ConfirmLoginDlg.h"

#include "ui/controls/BitmapStatic.h"
#include "ui/controls/DialogTemplate.h"

namespace {

// The sharing picture: the commands that ask are the sharing, contact and
// Inbox ones.
constexpr int kPictureId = 1000;
constexpr int kSharingBitmap = 16050;

int TemplateId()
{
    // The static runs the registration once, however many dialogs are made. As TemplateId is
    // evaluated for the base constructor's argument, the template is known before the base looks
    // for it.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {CConfirmLoginDlg::kTemplateId, "Confirm", 230, 66,
             {{kPictureId, K::Custom, "", 7, 10, 52, 20},
              {IDC_STATIC, K::Static,
               "To share albums, manage your contacts or use the Inbox - please sign in to the Project Tulk Network.",
               64, 10, 156, 26},
              {IDC_STATIC, K::Frame, "", 7, 40, 216, 1},
              {IDOK, K::OwnerDrawButton, "&Sign In", 119, 46, 50, 16},
              {IDCANCEL, K::OwnerDrawButton, "&Cancel", 173, 46, 50, 16}}});
        return true;
    }();
    return registered ? CConfirmLoginDlg::kTemplateId : 0;
}

} // namespace

CConfirmLoginDlg::CConfirmLoginDlg(QWidget* parent) : CVadroDlg(TemplateId(), parent)
{
}

QWidget* CConfirmLoginDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The template holds the picture only as a custom item, so its control is made here.
    if (item.id == kPictureId)
        return new CBitmapStatic(kSharingBitmap, 0);
    return CVadroDlg::CreateDlgItem(item);
}

void CConfirmLoginDlg::reject()
{
    // QDialog's own reject would answer Rejected, which is 0.
    done(IDCANCEL);
}
