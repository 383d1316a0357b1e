#pragma once

#include "app/services/windows/ThumbViewerHost.h"

#include <string>
#include <vector>

class CT_AlbumInfo;

// What the main container pane asks of the frame, the workspace, the album
// and contact panes and the subsystems behind them. Each answer defaults to
// doing nothing, so a pane whose neighbours are not wired in still browses
// and shows. UI thread only.
class IContainerPaneHost : public IThumbViewerHost {
public:
    // The live collection of the local album's files (the session's).
    CBaseCollection* GetLocalAlbumFileCollection() const override;
    // The AlbumGUID of the album pane's selected album.
    std::string GetSelectedAlbumGuid() const override;

    // Frame: its command 2108 (opens the main window), to the foreground,
    // the focus to the live main pane.
    virtual void OpenMainWindow() {}
    virtual void BringFrameToFront() {}
    virtual void FocusMainPane() {}
    // Workspace: repaint it; its title strip's title (subtitle emptied).
    virtual void InvalidateWorkspace() {}
    virtual void SetHeaderTitle(const std::string& /*title*/) {}
    virtual void ShowAlbumInHeader(const CT_AlbumInfo& /*album*/) {}
    virtual void ClearAlbumHeader() {}
    // Album pane.
    virtual const CT_AlbumInfo* GetSelectedAlbumRecord() const { return nullptr; }
    virtual void SelectAlbum(const CT_AlbumInfo& /*album*/) {}
    virtual void SelectAlbumById(int /*collectionId*/) {}
    virtual void OnMainViewCreated() {}
    // Contact pane and the contact subsystem.
    virtual void ExpandContact(const std::string& /*memberKey*/) {}
    virtual void NoteAlbumOpened(CT_AlbumInfo& /*album*/) {}
    virtual const CT_AlbumInfo* GetCurrentContactAlbumRecord() const { return nullptr; }
    // The owner hears once per run that the album was viewed.
    virtual void AddAlbumViewHistory(const std::string& albumKey, const std::string& memberKey);
    // Album subsystem: every album holding the file touched; true when one
    // of them is shared.
    virtual bool TouchAlbumsOfFile(const std::string& /*fileGuid*/) { return false; }
    // The album windows look at their albums again.
    virtual void NotifyAlbumsChanged() {}
    // Media player.
    virtual void PlayMediaFile(bool /*isLocal*/, const std::string& /*path*/, const std::string& /*fileGuid*/) {}
    // Workspace: its find-alike and download buttons' commands on the
    // selection; its sort key (1 to 5) and thumbnail style.
    virtual void StartTwinspotSearch() {}
    virtual void DownloadSelectedFiles() {}
    virtual void SetSortBy(int /*key*/) {}
    virtual void SetThumbStyle(int /*style*/) {}
    // Frame: a chat with a contact, a comment on a contact's file.
    virtual void OpenChat(const std::string& /*memberKey*/) {}
    virtual void CommentOnFile(const std::string& /*ownerKey*/, const std::string& /*fileGuid*/) {}
    // A local picture to the default editor, offering to set one up (the
    // options dialog's Editors page) when there is none.
    virtual void EditPicture(const std::string& path);
    // A local picture to the editor of an editors menu's command.
    virtual void EditPictureWith(int firstCommand, int command, const std::string& path);
    // What the album windows do for the selection menus: copy or move the
    // files to an album or a folder (the answer: the files a move to a folder
    // may delete from the disk), show the files' properties (IDOK only when a
    // description was written; others' files, read only, as the views show
    // them), add files to an album (the frame's album commands do that).
    virtual std::vector<std::string> CopySelectedFiles(const std::vector<std::string>& files, bool toAlbum,
                                                       bool move);
    virtual int ShowFileProperties(const std::vector<std::string>& keys, bool readOnly);
    virtual void AddFilesToAlbum(const std::string& /*albumGuid*/) {}
};
