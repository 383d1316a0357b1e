/*
 * Runs the choice of members on a session of its own: the current selection is loaded into it, the
 * trees change it, and OK copies its result to the caller's object. A cancel therefore leaves that
 * object as it was. Both selections are held by reference, so the caller must keep them alive as
 * long as the dialog.
 */
#include "ui/albums/windows/AlbumAccessDlg.h"

#include "core/text/StringIds.h"
#include "ui/albums/windows/AccessTrees.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QLabel>

CAlbumAccessDlg::CAlbumAccessDlg(QWidget* parent, const std::string& albumName,
                                 const CPrivateAccessSelection& current, CPrivateAccessSelection& result)
    : CVadroDlg(AlbumTemplate(IDD_ALBUM_ACCESS), parent, IDS_PRIVATE_ACCESS_BANNER, IDB_ACCESS_BANNER),
      m_albumName(albumName), m_current(current), m_result(result)
{
    OnCommandId(IDOK, [this] {
        CopyPrivateAccessSelection(m_session.Result(), m_result);
        accept();
    });
}

// Defined here because the header only declares CAccessTrees, and the unique_ptr needs the full
// type to delete it.
CAlbumAccessDlg::~CAlbumAccessDlg() = default;

QWidget* CAlbumAccessDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id == IDC_ACCESS_ALL || item.id == IDC_ACCESS_CHOSEN)
        return new CVadroTreeCtrl(Theme());
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CAlbumAccessDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    if (auto* name = qobject_cast<QLabel*>(GetDlgItem(*this, IDC_ACCESS_ALBUM_NAME))) {
        // The caption before it ends in a colon and reaches the name's left
        // edge: the name keeps a space's width from it.
        name->setContentsMargins(name->fontMetrics().horizontalAdvance(QLatin1Char(' ')), 0, 0, 0);
        name->setText(QString::fromStdString(m_albumName));
    }
    auto* all = qobject_cast<CVadroTreeCtrl*>(GetDlgItem(*this, IDC_ACCESS_ALL));
    auto* chosen = qobject_cast<CVadroTreeCtrl*>(GetDlgItem(*this, IDC_ACCESS_CHOSEN));
    m_session.Load(m_current);
    // Until this line m_trees is null, so Trees() must not be used before the dialog is
    // initialised. The session is loaded first, as Fill reads the members from it.
    m_trees = std::make_unique<CAccessTrees>(*all, *chosen, m_session);
    m_trees->Fill();
    m_trees->Attach(*this, IDC_ACCESS_ADD, IDC_ACCESS_REMOVE);
    return true;
}
