#pragma once

#include "ui/albums/windows/AlbumPaneCommands.h"

class CFrameContainerHost;
class CVadroFrame;

// The album pane's commands in the program: the main container pane and the
// frame's header, the album dialogs, the file transfers to albums and the
// download folder ("DownloadDirectory" chosen, or handed to the desktop's
// opener); the quick share goes to the frame's services, and contacts' files
// dropped on the pane are downloaded.
class CFrameAlbumCommands : public IAlbumPaneCommands {
public:
    CFrameAlbumCommands(CVadroFrame& frame, CFrameContainerHost& containerHost)
        : m_frame(frame), m_containerHost(containerHost)
    {
    }

    IMainContainerPane* MainContainer() override;
    void ClearView() override;
    void ShowAlbumInHeader(const CT_AlbumInfo& album) override;
    bool IsMainFrameForeground() const override;
    const IToolTipLookups* ToolTipLookups() const override;
    bool AddSubAlbum(const CT_AlbumInfo& parent) override;
    bool EditAlbum(const CT_AlbumInfo& album, const std::string& parentGuid) override;
    bool EditAlbumAccess(const CT_AlbumInfo& album) override;
    bool SetAlbumWatermark(const std::string& albumGuid) override;
    void AddFilesToAlbum(const std::string& albumGuid) override;
    bool CopyFilesToAlbum(const std::vector<std::string>& fileGuids, const std::string& albumGuid) override;
    bool MoveFilesToAlbum(const std::vector<std::string>& fileGuids, const std::string& albumGuid,
                          const std::string& sourceAlbumGuid) override;
    void DownloadFiles(const std::vector<std::string>& fileGuids) override;
    void QuickShare(const std::string& albumGuid) override;
    void ChooseDownloadDirectory() override;
    void OpenDownloadDirectory() override;
    // The workspace's search pane, and the session's search albums.
    void ShowSearchPane() override;
    bool RemoveSearchResult(int id) override;
    void ClearSearchResults() override;

private:
    CVadroFrame& m_frame;
    CFrameContainerHost& m_containerHost;
};
