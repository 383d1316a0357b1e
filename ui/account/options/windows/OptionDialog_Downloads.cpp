/*
 * Lays out the Downloads page and binds its size list and folder edit to their options.
 * PreparePage fills the list before the options are loaded, so a stored size can find its item.
 * Browsing changes only the text of the edit; the folder is stored with the other controls when
 * the frame saves the page.
 */
#include "ui/account/options/windows/OptionDialog_Downloads.h"

#include "imaging/windows/ModalRunner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ShellBrowseDlg.h"

#include <QLineEdit>

namespace downloads_page {

using D = COptionDialog_Downloads;

const OptionBinding kBindings[] = {{"DefaultDownloadSize", OptionBinding::kList, D::kViewingSizeId},
                                   {"DownloadDirectory", OptionBinding::kEdit, D::kFolderId},
                                   {}};

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({D::kTemplateId, "Downloads", 260, 100,
                                {{11049, K::GroupBox, "Downloaded pictures", 7, 7, 246, 30},
                                 {IDC_STATIC, K::Static, "&Default viewing size:", 16, 20, 90, 10},
                                 {D::kViewingSizeId, K::ComboBox, "", 110, 18, 100, 14},
                                 {11050, K::GroupBox, "Download folder", 7, 42, 246, 34},
                                 {D::kFolderId, K::Edit, "", 16, 56, 166, 12},
                                 {D::kBrowseId, K::OwnerDrawButton, "&Browse...", 188, 54, 56, 16}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace downloads_page

COptionDialog_Downloads::COptionDialog_Downloads(CLiveOption& options)
    : COptionDialog(downloads_page::TemplateId(), downloads_page::kBindings, options)
{
    OnCommandId(kBrowseId, [this] { OnBrowse(); });
}

void COptionDialog_Downloads::PreparePage()
{
    // The numbers are the values the items carry. FillList sorts by label, so the list reads
    // Large, Medium, Small.
    FillList(kViewingSizeId, "0|Small|1|Medium|2|Large");
    // Read-only stops typing but not setText, so loading and OnBrowse can still change the folder.
    if (auto* folder = qobject_cast<QLineEdit*>(GetDlgItem(*this, kFolderId)))
        folder->setReadOnly(true);
}

void COptionDialog_Downloads::OnBrowse()
{
    auto* folder = qobject_cast<QLineEdit*>(GetDlgItem(*this, kFolderId));
    if (folder == nullptr)
        return;
    CShellBrowseDlg chooser(folder->text(), nullptr, &Options());
    chooser.SetAllowNewFolder(true);
    // Any result but IDOK leaves the edit, and so the folder to be saved, as it was.
    if (RunModal(chooser) == IDOK)
        folder->setText(chooser.GetPath());
}
