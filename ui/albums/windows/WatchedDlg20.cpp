/*
 * Edits the list of watched folders and the adult mark of their albums. OnInitDialog loads the
 * folders from the database and the access from the scan settings, which this dialog shares with
 * the album scan. OnOk stores the access, replaces the folder list and then finds or creates an
 * album for each folder the replacement returns. The access has to be stored first because the
 * albums take it from there.
 */
#include "ui/albums/windows/WatchedDlg20.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderCmds.h"
#include "database/watched/WatchedFolderScan.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "app/services/windows/MyListBoxEx.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ListSelectHeader.h"

#include <QCheckBox>

#include <string>
#include <vector>

namespace {

// The cast is unchecked: CreateDlgItem must already have made this id a CMyListBoxEx.
CMyListBoxEx& FolderList(const QWidget& dialog)
{
    return *static_cast<CMyListBoxEx*>(GetDlgItem(dialog, IDC_WATCHED_LIST));
}

} // namespace

CWatchedDlg20::CWatchedDlg20(QWidget* parent, CLiveOption& settings)
    : CVadroDlg(AlbumTemplate(IDD_WATCHED_FOLDERS), parent, IDS_WATCHED_FOLDERS_BANNER, IDB_ALBUM_BANNER),
      m_settings(settings)
{
    OnCommandId(IDOK, [this] { OnOk(); });
}

QWidget* CWatchedDlg20::CreateDlgItem(const DlgItemTemplate& item)
{
    // The list and its header bar are picked out by id before the Custom test, which would make a
    // Custom item a group frame.
    if (item.id == IDC_WATCHED_LIST)
        return new CMyListBoxEx(Theme());
    if (item.id == IDC_WATCHED_BAR)
        return new CListSelectHeader(QString::fromStdString(item.text));
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CWatchedDlg20::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    const std::vector<std::string> folders =
        DB_Call(&ReadWatchedFolderPaths).value_or(std::vector<std::string>{});
    for (const std::string& folder : folders)
        FolderList(*this).addItem(QString::fromStdString(folder));
    static_cast<CListSelectHeader*>(GetDlgItem(*this, IDC_WATCHED_BAR))->SetListBox(&FolderList(*this));
    const ScanAlbumBuilder::Settings access = ScanAlbumBuilder::Settings::Read(m_settings);
    // The private and offline flags have no control here; they are kept as read so that OnOk can
    // write them back unchanged.
    m_private = access.isPrivate;
    m_offline = access.offline;
    qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALBUM_ADULT))->setChecked(access.adult);
    return true;
}

void CWatchedDlg20::OnOk()
{
    const bool adult = qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ALBUM_ADULT))->isChecked();
    m_settings.SetDWORD("AlbumScanPrivate", m_private ? 1 : 0, false);
    m_settings.SetDWORD("AlbumScanOffline", m_offline ? 1 : 0, false);
    m_settings.SetDWORD("AlbumScanAdult", adult ? 1 : 0, false);
    // The albums are made with the access just stored.
    for (const std::string& folder : DB_ReplaceWatchedFolders(FolderList(*this).Lines())) {
        CT_AlbumInfo album;
        // Starts false for each folder, so an album made for one folder is not counted for the
        // next.
        bool created = false;
        (void)WF_FindOrCreateFolderAlbum(WF_AlbumNameForPath(folder), album, &created); // no album: none shown
        // One new album is enough: if three folders give false, true, false, the result is true
        // after the second and stays so.
        m_albumCreated = m_albumCreated || created;
    }
    accept();
}
