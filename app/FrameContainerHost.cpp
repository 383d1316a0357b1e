/*
 * Carries out the container pane's requests by passing them to the rest of the main window: the
 * album and contact panes, the workspace with its title strip, the command objects, and the
 * session's settings and player. The panes and command objects are fetched from the frame anew on
 * each call and tested for null, so a request that arrives while its target does not exist is
 * dropped or gets an empty answer. Album and contact requests go through two small lookups,
 * AlbumPane and ContactPane. The file property dialog also reads records from the live
 * collections, through a local helper that copies a record out before the live objects are
 * released.
 */
#include "app/FrameContainerHost.h"

#include "app/FrameAlbumCommands.h"
#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "app/FrameServices.h"
#include "app/LiveCollections.h"
#include "app/LiveMainPane.h"
#include "app/MainContainerPane.h"
#include "app/MediaPlayerInstance.h"
#include "app/SegmentedTitleWnd.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "app/services/MainWindowIds.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/LiveFileObject.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "platform/MessageTarget.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/account/options/windows/EditorSetupPrompt.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/albums/AlbumHeaderText.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/albums/windows/FileTransferCommands.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/people/HistoryRecorder.h"
#include "ui/people/windows/ContactPane.h"

namespace {

// The record of a file as a view shows it: other members' files are known
// only so.
bool CopyShownFileRecord(const std::string& fileGuid, CT_FileInfo& into)
{
    const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
    if (collections == nullptr)
        return false;
    std::vector<CLiveObject*> objects;
    // The objects come back with a reference each, which the loop below has to give up. Several
    // objects can answer to one key, and not all of them need be files.
    collections->GetObjectsByKey(fileGuid.c_str(), objects);
    bool copied = false;
    for (CLiveObject* object : objects) {
        const auto* const file = dynamic_cast<CLiveFileObject*>(object);
        const CT_FileInfo* const record = file != nullptr ? file->GetFileRecord() : nullptr;
        // The first record that copies wins, but the loop runs on because every object must still
        // be released. With three objects of which only the second is a file with a record, the
        // first is just released, the second copied and released, the third just released. A
        // failed copy leaves the flag false, so the next record gets its turn.
        if (!copied && record != nullptr)
            copied = record->CopyTo(into);
        object->Release();
    }
    return copied;
}

} // namespace

// Null while the frame has no live main pane, and also when that pane has no album pane. Callers
// test the one result for both cases.
CAlbumPane* CFrameContainerHost::AlbumPane() const
{
    const CLiveMainPane* const main = m_frame.LiveMainPane();
    return main != nullptr ? main->GetAlbumPane() : nullptr;
}

CContactPane* CFrameContainerHost::ContactPane() const
{
    const CLiveMainPane* const main = m_frame.LiveMainPane();
    return main != nullptr ? main->GetContactPane() : nullptr;
}

void CFrameContainerHost::SetStatusPaneText(int pane, const std::string& text)
{
    m_frame.SetStatusPaneText(pane, text);
}

bool CFrameContainerHost::IsMainFrameForeground() const
{
    return m_frame.isActiveWindow();
}

void CFrameContainerHost::OpenMainWindow()
{
    (void)m_frame.OnCommand(CVadroFrame::kOpenCommand);
}

void CFrameContainerHost::BringFrameToFront()
{
    m_frame.BringToFront();
}

void CFrameContainerHost::FocusMainPane()
{
    if (QWidget* const main = m_frame.MainPane())
        main->setFocus();
}

// Qt's update() only schedules a repaint, so several calls in a row cost one paint and nothing is
// drawn before this returns.
void CFrameContainerHost::InvalidateWorkspace()
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->update();
}

// The empty second text also wipes the status line under the title. ClearAlbumHeader does the
// reverse and keeps that line.
void CFrameContainerHost::SetHeaderTitle(const std::string& title)
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetTitle(title, {});
}

void CFrameContainerHost::ShowAlbumInHeader(const CT_AlbumInfo& album)
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetTitle(album.AlbumName.GetValue(), AlbumHeaderStatus(album));
}

// SetTitle replaces both texts at once, so the current subtitle is read back from the title strip
// and passed in again. Without a strip there is nothing to read back, and the header is left as it
// is.
void CFrameContainerHost::ClearAlbumHeader()
{
    // The title goes; the status line stays.
    if (CWorkspacePane* const workspace = m_frame.Workspace(); workspace && workspace->GetTitleStrip())
        workspace->SetTitle({}, workspace->GetTitleStrip()->Subtitle().toStdString());
}

CBaseCollection* CFrameContainerHost::GetLocalAlbumFileCollection() const
{
    return GetLiveCollection(LiveCollectionSlot::ThumbnailFiles);
}

// An empty string means that no album is selected or that there is no album pane; the caller
// cannot tell the two apart.
std::string CFrameContainerHost::GetSelectedAlbumGuid() const
{
    const CT_AlbumInfo* const album = GetSelectedAlbumRecord();
    return album != nullptr ? album->AlbumGUID.GetValue() : std::string();
}

const CT_AlbumInfo* CFrameContainerHost::GetSelectedAlbumRecord() const
{
    const CAlbumPane* const albums = AlbumPane();
    return albums != nullptr ? albums->GetSelectedAlbumRecord() : nullptr;
}

void CFrameContainerHost::SelectAlbum(const CT_AlbumInfo& album)
{
    if (CAlbumPane* const albums = AlbumPane())
        albums->SelectAlbumRecord(album);
}

void CFrameContainerHost::SelectAlbumById(int collectionId)
{
    if (CAlbumPane* const albums = AlbumPane())
        albums->SelectAlbumById(collectionId);
}

void CFrameContainerHost::OnMainViewCreated()
{
    // The frame initialises the album pane itself once the whole main pane exists.
}

void CFrameContainerHost::ExpandContact(const std::string& memberKey)
{
    if (CContactPane* const contacts = ContactPane())
        contacts->ExpandContactItem(memberKey);
}

// The record is passed on by non-const reference, so the contact pane can change the caller's
// copy.
void CFrameContainerHost::NoteAlbumOpened(CT_AlbumInfo& album)
{
    if (CContactPane* const contacts = ContactPane())
        contacts->MarkAlbumViewed(album);
}

// The counterpart of GetSelectedAlbumRecord for another member's album: the selection is read from
// the contact pane, not the album pane.
const CT_AlbumInfo* CFrameContainerHost::GetCurrentContactAlbumRecord() const
{
    const CContactPane* const contacts = ContactPane();
    return contacts != nullptr ? contacts->GetSelectedRemoteAlbum() : nullptr;
}

void CFrameContainerHost::AddAlbumViewHistory(const std::string& albumKey, const std::string& memberKey)
{
    RecordAlbumViewHistory(albumKey, memberKey);
}

bool CFrameContainerHost::TouchAlbumsOfFile(const std::string& fileGuid)
{
    // The leading :: picks the free function. Without it the name would find this method, which
    // would call itself without end.
    return ::TouchAlbumsOfFile(fileGuid);
}

void CFrameContainerHost::NotifyAlbumsChanged()
{
    if (IFrameServices* const services = m_frame.FrameServices())
        services->NotifyAlbumsChanged(0);
}

// Runs the workspace's own button command, so the search takes the same path as that command does
// from elsewhere. DownloadSelectedFiles works the same way.
void CFrameContainerHost::StartTwinspotSearch()
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->OnCommand(IDC_TWINSPOT_BUTTON);
}

void CFrameContainerHost::DownloadSelectedFiles()
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->OnCommand(IDC_DOWNLOAD_BUTTON);
}

void CFrameContainerHost::SetSortBy(int key)
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetSortBy(key);
}

void CFrameContainerHost::SetThumbStyle(int style)
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetThumbStyle(style);
}

// The chat window returned is dropped, so the caller does not learn when none could be made.
void CFrameContainerHost::OpenChat(const std::string& memberKey)
{
    if (CFrameCommands* const commands = m_frame.Commands())
        (void)commands->OpenChat(memberKey, true);
}

void CFrameContainerHost::CommentOnFile(const std::string& ownerKey, const std::string& fileGuid)
{
    // The handler expects the owner's key first and the file's GUID second. Both travel as plain
    // integers, so the compiler would not notice if they were swapped. They point at the caller's
    // strings, which is why the message is handled here directly and must not be posted.
    CFrameCommands* const commands = m_frame.Commands();
    if (commands == nullptr)
        return;
    // The frame's message, sent: the texts live for the call.
    std::uintptr_t result = 0;
    (void)commands->OnMessage({UI_SEND_COMMENT, reinterpret_cast<std::uintptr_t>(&ownerKey),
                               reinterpret_cast<std::uintptr_t>(&fileGuid), nullptr},
                              result);
}

void CFrameContainerHost::AddFilesToAlbum(const std::string& albumGuid)
{
    if (CFrameAlbumCommands* const commands = m_frame.AlbumCommands())
        commands->AddFilesToAlbum(albumGuid);
}

// Without a player window the request is dropped.
void CFrameContainerHost::PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid)
{
    if (CMediaPlayerWnd* player = FindMediaPlayerWnd())
        player->PlayMediaItem(isLocal, path, fileGuid);
}

void CFrameContainerHost::EditPicture(const std::string& path)
{
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return;
    CEditorSetupPrompt prompt(m_frame.NetworkCore(), nullptr);
    (void)EditWithDefaultEditor(*settings, prompt, path); // a program that does not start is not reported
}

void CFrameContainerHost::EditPictureWith(int firstCommand, int command, const std::string& path)
{
    (void)LaunchEditorByCommand(firstCommand, command, path); // as with the default editor, nothing is reported
}

std::vector<std::string> CFrameContainerHost::CopySelectedFiles(const std::vector<std::string>& files, bool toAlbum,
                                                                 bool move)
{
    // The files leave the album they are shown as part of: the view may show
    // another collection (a search's) than the album the album pane selects,
    // and that album keeps its files.
    std::string shown;
    // A viewer that shows no album, or no container at all, leaves the source album empty. The
    // text is cleared even after a failed query, so that nothing the query may have written is
    // taken for an album.
    CMainContainerPane* const container = m_frame.ContainerPane();
    if (container == nullptr || !container->GetThumbViewer()->GetCurrentAlbumGuid(shown))
        shown.clear();
    return CopyOrMoveFiles(files, toAlbum, move, shown, GetUserSettings(), nullptr);
}

// Answers IDOK only when the dialog was closed with OK and reports a change. OK without a change
// gives IDCANCEL, just like Cancel.
int CFrameContainerHost::ShowFileProperties(const std::vector<std::string>& keys, bool readOnly)
{
    // The first key is read below, so an empty list has to leave here.
    if (keys.empty())
        return IDCANCEL;
    CT_FileInfo first;
    // The live record is tried first. The database is asked only when that fails and the dialog
    // may edit; a read-only call goes on with the default record instead.
    if (!CopyShownFileRecord(keys.front(), first) && !readOnly)
        (void)DB_GetFileInfo(keys.front(), &first); // an unknown file leaves the picture layout
    // The first file alone decides the content type for the whole list. The second argument tells
    // one file from several: one key gives false, three give true.
    CFilePropDlg dialog(readOnly, keys.size() > 1, first.ContentTypeFlag.GetValue(), nullptr);
    dialog.SetFileList(keys);
    // For read-only files the dialog gets the same live lookup that was used for the first one.
    if (readOnly)
        dialog.SetFileInfoSource(&CopyShownFileRecord);
    // The views follow only a description that was written.
    return RunModal(dialog) == IDOK && dialog.IsModified() != 0 ? IDOK : IDCANCEL;
}
