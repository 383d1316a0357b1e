#pragma once

#include "app/ContainerPaneHost.h"
#include "app/ToolTipLookups.h"

#include <string>

class CVadroFrame;

// The main container pane's host in the program: the frame, its status bar
// and the panes beside the container. What the album and contact panes do
// not offer yet keeps the defaults.
class CFrameContainerHost : public IContainerPaneHost {
public:
    explicit CFrameContainerHost(CVadroFrame& frame) : m_frame(frame) {}

    void SetStatusPaneText(int pane, const std::string& text) override;
    bool IsMainFrameForeground() const override;
    const IToolTipLookups* GetToolTipLookups() const override { return &m_lookups; }
    void OpenMainWindow() override;
    void BringFrameToFront() override;
    void FocusMainPane() override;
    void InvalidateWorkspace() override;
    void SetHeaderTitle(const std::string& title) override;
    void ShowAlbumInHeader(const CT_AlbumInfo& album) override;
    void ClearAlbumHeader() override;
    const CT_AlbumInfo* GetSelectedAlbumRecord() const override;
    void StartTwinspotSearch() override;
    void DownloadSelectedFiles() override;
    void SetSortBy(int key) override;
    void SetThumbStyle(int style) override;
    void OpenChat(const std::string& memberKey) override;
    void CommentOnFile(const std::string& ownerKey, const std::string& fileGuid) override;
    void AddFilesToAlbum(const std::string& albumGuid) override;
    void PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid) override;

private:
    CVadroFrame& m_frame;
    CToolTipLookups m_lookups;
};
