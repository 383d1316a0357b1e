/*
 * Offers contacts and groups in a left tree, collects the chosen in a right one and copies them to
 * the caller on OK. Both trees work on m_session, which is loaded before CAccessTrees is built
 * over it and filled. The caller's selection is held by reference and must outlive the dialog.
 */
#include "ui/people/windows/GetVadroDlg.h"

#include "core/text/StringIds.h"
#include "ui/albums/windows/AccessTrees.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/VadroTreeCtrl.h"

namespace {

int GetVadroTemplate()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CGetVadroDlg::kTemplateId,
                                "Share",
                                290,
                                180,
                                {
                                    {4085, K::Custom, "Send invites to selected Project Tulk contacts", 7, 4, 276, 150},
                                    {IDC_ACCESS_ALL, K::Custom, "", 14, 16, 106, 132},
                                    {IDC_ACCESS_ADD, K::OwnerDrawButton, "Add >", 124, 60, 42, 14},
                                    {IDC_ACCESS_REMOVE, K::OwnerDrawButton, "&Remove", 124, 80, 42, 14},
                                    {IDC_ACCESS_CHOSEN, K::Custom, "", 170, 16, 106, 132},
                                    {IDOK, K::OwnerDrawButton, "&OK", 169, 160, 55, 14},
                                    {IDCANCEL, K::OwnerDrawButton, "&Cancel", 228, 160, 55, 14},
                                }});
        return true;
    }();
    (void)registered;
    return CGetVadroDlg::kTemplateId;
}

} // namespace

CGetVadroDlg::CGetVadroDlg(QWidget* parent, CPrivateAccessSelection& result)
    : CVadroDlg(GetVadroTemplate(), parent, IDS_PICK_CONTACTS_BANNER, IDB_ACCESS_BANNER), m_result(result)
{
    OnCommandId(IDOK, [this] {
        // Copied before accept, so the result is complete when the modal run returns.
        CopyPrivateAccessSelection(m_session.Result(), m_result);
        accept();
    });
}

// Defined here because unique_ptr needs the full CAccessTrees type to delete it, and the header
// only declares the class.
CGetVadroDlg::~CGetVadroDlg() = default;

QWidget* CGetVadroDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The trees are Custom items as well, so they are tested before the frame case.
    if (item.id == IDC_ACCESS_ALL || item.id == IDC_ACCESS_CHOSEN)
        return new CVadroTreeCtrl(Theme());
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CGetVadroDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    auto* all = qobject_cast<CVadroTreeCtrl*>(GetDlgItem(*this, IDC_ACCESS_ALL));
    auto* chosen = qobject_cast<CVadroTreeCtrl*>(GetDlgItem(*this, IDC_ACCESS_CHOSEN));
    // Loaded from an empty argument, not from m_result, so what the caller's selection already
    // holds is not offered as chosen.
    m_session.Load({});
    // Trees() dereferences this pointer, so it may be used only from here on.
    m_trees = std::make_unique<CAccessTrees>(*all, *chosen, m_session);
    m_trees->Fill();
    m_trees->Attach(*this, IDC_ACCESS_ADD, IDC_ACCESS_REMOVE);
    return true;
}
