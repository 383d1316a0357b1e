/*
 * Shows a dialog with fixed words above a viewer, and loads a rich text file of acknowledgements
 * into that viewer. The template is registered when the first dialog is made; CreateDlgItem then
 * supplies the viewer for its one custom item, and OnInitDialog fills it.
 */
#include "app/services/windows/AckDlg.h"

#include "app/services/StringResource.h"
#include "core/files/PathHelpers.h"
#include "core/text/StringIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/RtfViewCtrl.h"

#include <QLabel>

namespace {

int TemplateId()
{
    // TemplateId runs while the arguments for the base class are worked out, so the template is
    // registered before the base gets its number. The static's initialiser runs once, however many
    // dialogs are made.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {CAckDlg::kTemplateId, "Acknowledgements", 319, 241,
             {{IDC_STATIC, K::Static,
               "Project Tulk uses code based in part on works\nproduced by the following individuals and groups.\n\n"
               "Their contribution is gratefully acknowledged:",
               7, 7, 305, 32},
              {CAckDlg::kViewerId, K::Custom, "", 7, 41, 305, 167},
              {IDC_STATIC, K::Frame, "", 7, 214, 305, 1},
              {IDOK, K::OwnerDrawButton, "&OK", 262, 220, 50, 16}}});
        return true;
    }();
    return registered ? CAckDlg::kTemplateId : 0;
}

} // namespace

CAckDlg::CAckDlg(QWidget* parent, const std::string& folder)
    : CVadroDlg(TemplateId(), parent, IDS_ACKNOWLEDGEMENTS, IDB_MESSAGE_BANNER), m_folder(folder)
{
}

QWidget* CAckDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id != kViewerId) {
        QWidget* const control = CVadroDlg::CreateDlgItem(item);
        // The words above the list stand centred over it.
        if (auto* const text = qobject_cast<QLabel*>(control); text != nullptr && item.kind == DlgItemKind::Static)
            text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return control;
    }
    // Kept for OnInitDialog, which uses it without a null check, so this item must exist by then.
    m_viewer = new CRtfViewCtrl;
    return m_viewer;
}

bool CAckDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    std::string folder = m_folder;
    // When the program's folder cannot be found the dialog still opens, with an empty viewer.
    if (folder.empty() && !GetModuleFolder(folder))
        return true;
    // A missing file leaves the viewer empty.
    (void)m_viewer->LoadRtfFile(QString::fromStdString(folder + StringFromResource(IDS_ACKNOWLEDGE_FILE)));
    return true;
}
