/*
 * Lets the member pick an album from a tree and keeps the chosen GUID in step with the tree's
 * current item. OnInitDialog fills the tree and connects its selection signal to
 * OnSelectionChanged, which updates the result, the preview and the OK button. OnNew adds a fresh
 * album to the tree and selects it. The setters for the button, the private albums and the
 * preselection take effect only if called before OnInitDialog runs.
 */
#include "ui/albums/windows/SelectAlbumDlg.h"

#include "app/services/windows/StaticThumbPreview.h"
#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/albums/AlbumTreeModel.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QApplication>
#include <QCursor>

CSelectAlbumDlg::CSelectAlbumDlg(QWidget* parent, bool includeOffline)
    : CVadroDlg(AlbumTemplate(IDD_SELECT_ALBUM), parent, IDS_SELECT_AN_ALBUM, IDB_ALBUM_BANNER),
      m_includeOffline(includeOffline)
{
    OnCommandId(IDC_SELECT_NEW, [this] { OnNew(); });
    OnCommandId(IDCANCEL, [this] {
        // Only m_selected is emptied; m_picked keeps the last tree selection for
        // GetPickedAlbumGuid.
        m_selected.clear();
        reject();
    });
}

QWidget* CSelectAlbumDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_SELECT_TREE)
        return new CAlbumTreeCtrl(Theme());
    if (item.id == IDC_SELECT_PREVIEW)
        return CStaticThumbPreview::CreateOverCurrentSource(Theme(), 4, 2, 6, 8);
    return CVadroDlg::CreateDlgItem(item);
}

CStaticThumbPreview* CSelectAlbumDlg::Preview() const
{
    return dynamic_cast<CStaticThumbPreview*>(GetDlgItem(*this, IDC_SELECT_PREVIEW));
}

CAlbumTreeCtrl* CSelectAlbumDlg::Tree() const
{
    return dynamic_cast<CAlbumTreeCtrl*>(GetDlgItem(*this, IDC_SELECT_TREE));
}

bool CSelectAlbumDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    ShowDlgItem(IDC_SELECT_NEW, m_showNew);
    CAlbumTreeCtrl* const tree = Tree();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    (void)tree->ShowOwnAlbums(CAlbumTreeModel::kPublicGroup | (m_showPrivate ? CAlbumTreeModel::kPrivateGroup : 0)
                              | (m_includeOffline ? CAlbumTreeModel::kOfflineGroup : 0));
    QApplication::restoreOverrideCursor();
    // Copied because OnSelectionChanged overwrites m_selected as soon as the tree's current item
    // moves. The signal is connected only after the tree is filled, so filling it cannot wipe the
    // preselection either.
    const std::string preselected = m_selected;
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    // With nothing to preselect, or an album the tree cannot select, the handler is run by hand so
    // that the result, preview and OK button match the tree.
    if (preselected.empty() || tree->SelectAlbum(preselected) == 0)
        OnSelectionChanged();
    return true;
}

void CSelectAlbumDlg::OnSelectionChanged()
{
    m_selected = Tree()->GetSelectedAlbumGuid();
    m_picked = m_selected;
    if (CStaticThumbPreview* const preview = Preview())
        preview->SetAlbum(m_selected);
    EnableDlgItem(IDOK, !m_selected.empty());
}

void CSelectAlbumDlg::OnNew()
{
    CAddEditAlbumDlg dialog(false, this);
    if (RunModal(dialog) != IDOK || dialog.GetNewAlbumGuid().empty())
        return;
    // The album has to be in the tree before it can be selected.
    Tree()->AddAlbum(dialog.GetNewAlbumGuid());
    (void)Tree()->SelectAlbum(dialog.GetNewAlbumGuid());
}
