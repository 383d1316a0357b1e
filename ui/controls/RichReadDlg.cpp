/*
 * Shows a rich-text file and a link in a dialog built from a registered template. CreateDlgItem
 * supplies the two custom controls, and OnInitDialog then fills them, so the file and address have
 * to be set before that.
 */
#include "ui/controls/RichReadDlg.h"

#include "core/files/PathHelpers.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/RtfViewCtrl.h"
#include "ui/controls/StaticLink.h"

namespace {

int RichReadTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CRichReadDlg::kTemplateId, "Project Tulk", 300, 220,
                                {{CRichReadDlg::kViewerId, K::Custom, "", 7, 7, 286, 170},
                                 {CRichReadDlg::kLinkId, K::Custom, "Click here for more information", 7, 184, 160, 10},
                                 {IDC_STATIC, K::Frame, "", 7, 196, 286, 1},
                                 {IDOK, K::OwnerDrawButton, "&Close", 243, 200, 50, 16}}});
        return true;
    }();
    // Using the flag here ties the returned id to the registration, which has run by this point.
    return registered ? CRichReadDlg::kTemplateId : 0;
}

} // namespace

CRichReadDlg::CRichReadDlg(unsigned bannerTextId, QWidget* parent, const std::string& folder)
    : CVadroDlg(RichReadTemplateId(), parent, bannerTextId, IDB_MESSAGE_BANNER), m_folder(folder)
{
}

QWidget* CRichReadDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The template only marks these items as Custom; their ids decide which control is made. Other
    // items go to the base class.
    if (item.id == kViewerId) {
        m_viewer = new CRtfViewCtrl;
        return m_viewer;
    }
    if (item.id == kLinkId) {
        auto* link = new CStaticLink(Theme());
        link->setText(QString::fromStdString(item.text));
        return link;
    }
    return CVadroDlg::CreateDlgItem(item);
}

bool CRichReadDlg::OnInitDialog()
{
    // The base runs first, because the code below needs the link and the viewer to exist.
    CVadroDlg::OnInitDialog();
    if (auto* link = dynamic_cast<CStaticLink*>(GetDlgItem(*this, kLinkId)))
        link->SetUrl(m_url);
    std::string folder = m_folder;
    // GetModuleFolder is called only when no folder was given, and it fills the local copy, so
    // m_folder stays empty. Without a file name or a folder the dialog still opens.
    if (m_file.empty() || (folder.empty() && !GetModuleFolder(folder)))
        return true;
    // A missing file leaves the view empty.
    (void)m_viewer->LoadRtfFile(QString::fromStdString(folder + m_file));
    return true;
}
