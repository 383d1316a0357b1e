/*
 * Declares the adapter through which the main container pane reaches the rest of the main window
 * without knowing the frame's class. The pane calls the IContainerPaneHost methods, and the
 * adapter finds the right pane or command object through the frame it was given. It keeps no
 * selection or view state of its own, only the frame reference and the tooltip lookups.
 */
#pragma once

#include "app/ContainerPaneHost.h"
#include "app/ToolTipLookups.h"

#include <string>
#include <vector>

class CAlbumPane;
class CContactPane;
class CVadroFrame;

// The main container pane's host in the program: the frame, its status bar,
// the workspace and the album and contact panes beside the container.
class CFrameContainerHost : public IContainerPaneHost {
public:
    // The frame is held by reference and not owned, so it must outlive this host.
    explicit CFrameContainerHost(CVadroFrame& frame) : m_frame(frame) {}

    void SetStatusPaneText(int pane, const std::string& text) override;
    bool IsMainFrameForeground() const override;
    // The live collection of the local album's files (the session's).
    CBaseCollection* GetLocalAlbumFileCollection() const override;
    std::string GetSelectedAlbumGuid() const override;
    // Points into this object, so the pointer must not be used after the host is gone. It is never
    // null.
    const IToolTipLookups* GetToolTipLookups() const override { return &m_lookups; }
    void OpenMainWindow() override;
    void BringFrameToFront() override;
    void FocusMainPane() override;
    void InvalidateWorkspace() override;
    void SetHeaderTitle(const std::string& title) override;
    void ShowAlbumInHeader(const CT_AlbumInfo& album) override;
    void ClearAlbumHeader() override;
    const CT_AlbumInfo* GetSelectedAlbumRecord() const override;
    void SelectAlbum(const CT_AlbumInfo& album) override;
    void SelectAlbumById(int collectionId) override;
    void OnMainViewCreated() override;
    void ExpandContact(const std::string& memberKey) override;
    void NoteAlbumOpened(CT_AlbumInfo& album) override;
    // Null when there is no contact pane; callers have to test it, as with GetSelectedAlbumRecord.
    const CT_AlbumInfo* GetCurrentContactAlbumRecord() const override;
    void AddAlbumViewHistory(const std::string& albumKey, const std::string& memberKey) override;
    bool TouchAlbumsOfFile(const std::string& fileGuid) override;
    void NotifyAlbumsChanged() override;
    void PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid) override;
    void StartTwinspotSearch() override;
    void DownloadSelectedFiles() override;
    void SetSortBy(int key) override;
    void SetThumbStyle(int style) override;
    void OpenChat(const std::string& memberKey) override;
    void CommentOnFile(const std::string& ownerKey, const std::string& fileGuid) override;
    void EditPicture(const std::string& path) override;
    void EditPictureWith(int firstCommand, int command, const std::string& path) override;
    std::vector<std::string> CopySelectedFiles(const std::vector<std::string>& files, bool toAlbum,
                                               bool move) override;
    // An empty key list shows no dialog and counts as cancelled.
    int ShowFileProperties(const std::vector<std::string>& keys, bool readOnly) override;
    void AddFilesToAlbum(const std::string& albumGuid) override;

private:
    // Both look the pane up on each call instead of storing it, so a pane that is made later is
    // found and no stale pointer is kept here.
    CAlbumPane* AlbumPane() const;
    CContactPane* ContactPane() const;

    CVadroFrame& m_frame;
    CToolTipLookups m_lookups;
};
