#pragma once

#include <string>
#include <vector>

class CT_AlbumInfo;
class IMainContainerPane;
class IToolTipLookups;

// What the album pane asks of the windows beside it and of the album
// dialogs: the application implements it and hands it to the pane. UI
// thread only.
class IAlbumPaneCommands {
public:
    virtual ~IAlbumPaneCommands() = default;

    // The main container pane whose thumbnail view shows the albums; null
    // when there is none.
    virtual IMainContainerPane* MainContainer() = 0;
    // The container back to its start view (the album it showed went away).
    virtual void ClearView() = 0;
    // The header strip shows the album's title line.
    virtual void ShowAlbumInHeader(const CT_AlbumInfo& album) = 0;
    // The album tool-tips show only while the main frame is the foreground
    // window, with what their texts look up (null: no tips).
    virtual bool IsMainFrameForeground() const = 0;
    virtual const IToolTipLookups* ToolTipLookups() const = 0;

    // The album dialogs; each answers true when the member pressed OK.
    // "Add Sub-album...": a new album below the parent.
    virtual bool AddSubAlbum(const CT_AlbumInfo& parent) = 0;
    // "Album Properties...": parentGuid is empty for a top-level album.
    virtual bool EditAlbum(const CT_AlbumInfo& album, const std::string& parentGuid) = 0;
    // "Set Privacy...": the album's kind and private access list.
    virtual bool EditAlbumAccess(const CT_AlbumInfo& album) = 0;
    // "Set Watermark...".
    virtual bool SetAlbumWatermark(const std::string& albumGuid) = 0;

    // Files and sharing: the file browser for the album, files dropped on
    // an album (copied, or moved out of the source album), contacts' files
    // dropped on the pane, the quick share of the album.
    virtual void AddFilesToAlbum(const std::string& albumGuid) = 0;
    virtual bool CopyFilesToAlbum(const std::vector<std::string>& fileGuids, const std::string& albumGuid) = 0;
    virtual bool MoveFilesToAlbum(const std::vector<std::string>& fileGuids, const std::string& albumGuid,
                                  const std::string& sourceAlbumGuid) = 0;
    virtual void DownloadFiles(const std::vector<std::string>& fileGuids) = 0;
    virtual void QuickShare(const std::string& albumGuid) = 0;

    // "Recent Downloads": the folder chooser for "DownloadDirectory", and
    // that folder handed to the desktop's opener.
    virtual void ChooseDownloadDirectory() = 0;
    virtual void OpenDownloadDirectory() = 0;

    // "Search results": the workspace's search pane opened, one search
    // album dropped by its id in the search-album collection (false when it
    // stays), every search album dropped.
    virtual void ShowSearchPane() = 0;
    virtual bool RemoveSearchResult(int id) = 0;
    virtual void ClearSearchResults() = 0;
};
