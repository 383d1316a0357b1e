#pragma once

#include "app/services/windows/ThumbViewerHost.h"

#include <string>
#include <vector>

class CT_AlbumInfo;

// What the main container pane asks of the frame, the workspace, the album
// and contact panes and the subsystems behind them. UI thread only.
class IContainerPaneHost : public IThumbViewerHost {
public:
    // Frame: its command 2108 (opens the main window), to the foreground,
    // the focus to the live main pane.
    virtual void OpenMainWindow() = 0;
    virtual void BringFrameToFront() = 0;
    virtual void FocusMainPane() = 0;
    // Workspace: repaint it; its title strip's title (subtitle emptied).
    virtual void InvalidateWorkspace() = 0;
    virtual void SetHeaderTitle(const std::string& title) = 0;
    virtual void ShowAlbumInHeader(const CT_AlbumInfo& album) = 0;
    virtual void ClearAlbumHeader() = 0;
    // Album pane.
    virtual const CT_AlbumInfo* GetSelectedAlbumRecord() const = 0;
    virtual void SelectAlbum(const CT_AlbumInfo& album) = 0;
    virtual void SelectAlbumById(int collectionId) = 0;
    virtual void OnMainViewCreated() = 0;
    // Contact pane and the contact subsystem.
    virtual void ExpandContact(const std::string& memberKey) = 0;
    virtual void NoteAlbumOpened(CT_AlbumInfo& album) = 0;
    virtual const CT_AlbumInfo* GetCurrentContactAlbumRecord() const = 0;
    // The owner hears once per run that the album was viewed.
    virtual void AddAlbumViewHistory(const std::string& albumKey, const std::string& memberKey) = 0;
    // Album subsystem: every album holding the file touched; true when one
    // of them is shared.
    virtual bool TouchAlbumsOfFile(const std::string& fileGuid) = 0;
    // The album windows look at their albums again.
    virtual void NotifyAlbumsChanged() = 0;
    // Media player.
    virtual void PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid) = 0;
    // Workspace: its find-alike and download buttons' commands on the
    // selection; its sort key (1 to 5) and thumbnail style.
    virtual void StartTwinspotSearch() = 0;
    virtual void DownloadSelectedFiles() = 0;
    virtual void SetSortBy(int key) = 0;
    virtual void SetThumbStyle(int style) = 0;
    // Frame: a chat with a contact, a comment on a contact's file.
    virtual void OpenChat(const std::string& memberKey) = 0;
    virtual void CommentOnFile(const std::string& ownerKey, const std::string& fileGuid) = 0;
    // A local picture to the default editor, offering to set one up (the
    // options dialog's Editors page) when there is none.
    virtual void EditPicture(const std::string& path) = 0;
    // A local picture to the editor of an editors menu's command.
    virtual void EditPictureWith(int firstCommand, int command, const std::string& path) = 0;
    // What the album windows do for the selection menus: copy or move the
    // files to an album or a folder (the answer: the files a move to a folder
    // may delete from the disk), show the files' properties (IDOK only when a
    // description was written; others' files, read only, as the views show
    // them), add files to an album (the frame's album commands do that).
    virtual std::vector<std::string> CopySelectedFiles(const std::vector<std::string>& files, bool toAlbum,
                                                       bool move) = 0;
    virtual int ShowFileProperties(const std::vector<std::string>& keys, bool readOnly) = 0;
    virtual void AddFilesToAlbum(const std::string& albumGuid) = 0;
};
