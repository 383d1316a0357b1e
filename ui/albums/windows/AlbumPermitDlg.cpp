/*
 * Lets the member choose whether an album is offline, public or private and, for a private one,
 * who is on its access list. The session object holds the choice and the list, the two trees edit
 * that list through the session's access object, and OK commits the session. Every change of
 * visibility, tree selection or list ends in UpdateControls, which sets the radio buttons and
 * enabled states from the session.
 */
#include "ui/albums/windows/AlbumPermitDlg.h"

#include "core/text/StringIds.h"
#include "ui/albums/windows/AccessTrees.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QLabel>
#include <QRadioButton>

CAlbumPermitDlg::CAlbumPermitDlg(QWidget* parent, const std::string& albumGuid)
    : CVadroDlg(AlbumTemplate(IDD_ALBUM_PERMIT), parent, IDS_PRIVATE_ACCESS_BANNER, IDB_ACCESS_BANNER),
      m_session(albumGuid)
{
    OnCommandId(IDC_VISIBLE_OFFLINE, [this] { SetVisibility(AlbumVisibility::Offline); });
    OnCommandId(IDC_VISIBLE_PUBLIC, [this] { SetVisibility(AlbumVisibility::Public); });
    OnCommandId(IDC_VISIBLE_PRIVATE, [this] { SetVisibility(AlbumVisibility::Private); });
    // Moving an entry can change what may be added or removed next, so both buttons are worked out
    // again.
    OnCommandId(IDC_ACCESS_ADD, [this] {
        m_trees->AddSelected();
        UpdateControls();
    });
    OnCommandId(IDC_ACCESS_REMOVE, [this] {
        m_trees->RemoveSelected();
        UpdateControls();
    });
    OnCommandId(IDOK, [this] {
        // A write that fails leaves the album as it was; the dialog stays for Cancel.
        if (m_session.Commit())
            accept();
    });
}

// Defined here, where CAccessTrees is a complete type, because the header only forward-declares it
// and the unique_ptr must be able to delete it.
CAlbumPermitDlg::~CAlbumPermitDlg() = default;

QWidget* CAlbumPermitDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The ids are tested before the kind, so these items get their own widgets whatever kind the
    // template gives them. OnInitDialog relies on this when it casts both to CVadroTreeCtrl and
    // dereferences them unchecked.
    if (item.id == IDC_ACCESS_ALL || item.id == IDC_ACCESS_CHOSEN)
        return new CVadroTreeCtrl(Theme());
    if (item.id == IDC_VISIBLE_OFFLINE || item.id == IDC_VISIBLE_PUBLIC || item.id == IDC_VISIBLE_PRIVATE)
        return new QRadioButton(QString::fromStdString(item.text));
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CAlbumPermitDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    (void)m_session.Load();
    if (auto* name = qobject_cast<QLabel*>(GetDlgItem(*this, IDC_ACCESS_ALBUM_NAME)))
        name->setText(QString::fromStdString(m_session.AlbumName()));
    auto* all = qobject_cast<CVadroTreeCtrl*>(GetDlgItem(*this, IDC_ACCESS_ALL));
    auto* chosen = qobject_cast<CVadroTreeCtrl*>(GetDlgItem(*this, IDC_ACCESS_CHOSEN));
    // Needs the session loaded and both tree widgets created, as it binds the three together.
    m_trees = std::make_unique<CAccessTrees>(*all, *chosen, m_session.Access());
    m_trees->Fill();
    connect(all, &QTreeWidget::currentItemChanged, this, [this] { UpdateControls(); });
    connect(chosen, &QTreeWidget::currentItemChanged, this, [this] { UpdateControls(); });
    connect(all, &QTreeWidget::itemDoubleClicked, this, [this] { (void)OnCommand(IDC_ACCESS_ADD); });
    connect(chosen, &QTreeWidget::itemDoubleClicked, this, [this] { (void)OnCommand(IDC_ACCESS_REMOVE); });
    // Comes last because a private album makes UpdateControls use m_trees.
    SetVisibility(m_session.Visibility());
    return true;
}

void CAlbumPermitDlg::SetVisibility(AlbumVisibility visibility)
{
    m_session.SetVisibility(visibility);
    UpdateControls();
}

void CAlbumPermitDlg::UpdateControls()
{
    const AlbumVisibility visibility = m_session.Visibility();
    const std::pair<int, AlbumVisibility> radios[] = {{IDC_VISIBLE_OFFLINE, AlbumVisibility::Offline},
                                                      {IDC_VISIBLE_PUBLIC, AlbumVisibility::Public},
                                                      {IDC_VISIBLE_PRIVATE, AlbumVisibility::Private}};
    for (const auto& [id, value] : radios)
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(*this, id)))
            radio->setChecked(value == visibility);
    const bool isPrivate = visibility == AlbumVisibility::Private;
    for (const int id : {IDC_ACCESS_ALL_LABEL, IDC_ACCESS_CHOSEN_LABEL, IDC_ACCESS_ALL, IDC_ACCESS_CHOSEN})
        EnableDlgItem(id, isPrivate);
    // The && keeps m_trees untouched unless the album is private; an offline or public album
    // disables both buttons without asking it.
    EnableDlgItem(IDC_ACCESS_ADD, isPrivate && m_trees->CanAdd());
    EnableDlgItem(IDC_ACCESS_REMOVE, isPrivate && m_trees->CanRemove());
}
