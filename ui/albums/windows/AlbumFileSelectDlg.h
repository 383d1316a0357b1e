#pragma once

#include "ui/controls/SizeableVadroDlg.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDriveKinds;
class CFilePtrList;
class CLiveOption;
class CRenderBase;
class CSelfManagedCollection;
class CShellTreeCtrl;
class CSizerBar;
class CThumbCtrl;
class QMimeData;
class QTreeWidgetItem;

// The layout table of the file select browser, made before the dialog base
// that links it; each dialog lays out its own copy.
struct AlbumFileSelectLayout {
    AlbumFileSelectLayout();
    std::vector<LayoutEntry> table;
};

// "Media Files": which files of the disk belong to one album. The folder
// tree on the left; on the right the media files of the selected folder
// (listing gives each its FileInfo row) above the files the album will hold,
// one row that scrolls sideways. Files move down by buttons, the context menu
// or a drag, the list scrolling to where they joined, and leave the album
// list the same ways; "View", a double click or Enter opens a list's
// selection in the item viewer. OK hands back the album list's FileGUIDs, after
// the copy question for files of drives that may go away; the dialog writes
// no album membership itself. UI thread only.
class CAlbumFileSelectDlg : private AlbumFileSelectLayout, public CSizeableVadroDlg {
public:
    // `settings` is the profile's option store (the folder shown first, the
    // folder list's size, order and media kinds).
    CAlbumFileSelectDlg(const std::vector<std::string>& albumFileGuids, QWidget* parent, CLiveOption& settings);
    ~CAlbumFileSelectDlg() override;

    // The GUIDs given, or after OK the album list's in list order.
    void GetFileGuids(std::vector<std::string>& out) const { out = m_fileGuids; }
    // The drives judged by the copy question on OK; the system's by default.
    void SetDriveKinds(std::shared_ptr<const CDriveKinds> drives);

    // A work area at most 800 wide or 600 high is a small screen.
    static bool IsSmallScreen(int workAreaWidth, int workAreaHeight);
    // The template for that work area.
    static int TemplateFor(int workAreaWidth, int workAreaHeight);

    CShellTreeCtrl* Tree() const { return m_tree; }
    CThumbCtrl* FolderList() const { return m_folderList; }
    CThumbCtrl* AlbumList() const { return m_albumList; }
    // The desktop's file list of the folder list's selection, as a drag
    // out of the dialog carries it; null without a selection.
    std::unique_ptr<QMimeData> FolderSelectionData() const;

    static constexpr int kLargeTemplateId = 5100;
    static constexpr int kSmallTemplateId = 14111;
    static constexpr int kTreeId = 4181;
    static constexpr int kFolderListId = 4084;
    static constexpr int kAlbumListId = 4008;
    static constexpr int kAddSelectedId = 4001;
    static constexpr int kAddAllId = 4002;
    static constexpr int kRemoveSelectedId = 4150;
    static constexpr int kRemoveAllId = 4151;
    static constexpr int kSettingsId = 4000;
    static constexpr int kViewFolderId = 3996;
    static constexpr int kViewAlbumId = 3995;
    static constexpr int kSplitterId = 59728;
    // The settings menu's choices.
    static constexpr int kSortByName = 2019;
    static constexpr int kSortByDate = 2017;
    static constexpr int kSortBySize = 2020;
    static constexpr int kSortByType = 10378;
    static constexpr int kSizeSmall = 2101;
    static constexpr int kSizeMedium = 2100;
    static constexpr int kSizeLarge = 2098;
    static constexpr int kSizeLargest = 2099;
    static constexpr int kMediaTypes = 10375;

    void reject() override;
    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFolderSelected(QTreeWidgetItem* item);
    void ListFolder(const std::string& path);
    void AddSelected();
    // Scrolls the album list to its last file once that reaches the list.
    void ShowLastAlbumFile();
    void AddAll();
    void RemoveSelected();
    void RemoveAll();
    // The item viewer on the list's selection, in list order.
    void ViewSelection(CSelfManagedCollection& files, const CThumbCtrl& list);
    void OnSettings();
    void OnSettingsChoice(int command);
    void SetThumbSize(int size);
    void ChooseMediaTypes();
    void SortFolderList();
    void DragOut();
    bool OverAlbumList(const QPoint& point) const;
    void OnOk();
    void CloseDown();
    CRenderBase* FolderRenderer() const;
    std::uint32_t Setting(const char* name, std::uint32_t fallback) const;

    CLiveOption& m_settings;
    std::vector<std::string> m_fileGuids;
    std::string m_folder;
    std::string m_treePath;
    bool m_firstFolder = true;
    int m_thumbSize = 2;
    std::uint32_t m_doImage = 1;
    std::uint32_t m_doVideo = 1;
    std::uint32_t m_doAudio = 1;
    std::unique_ptr<CSelfManagedCollection> m_folderFiles;
    std::unique_ptr<CSelfManagedCollection> m_albumFiles;
    std::unique_ptr<CFilePtrList> m_disk;
    std::unique_ptr<CFilePtrList> m_stored;
    // Folder list: small, medium, large, largest; then the album list's.
    std::vector<std::unique_ptr<CRenderBase>> m_renderers;
    std::shared_ptr<const CDriveKinds> m_drives;
    CShellTreeCtrl* m_tree = nullptr;
    CThumbCtrl* m_folderList = nullptr;
    CThumbCtrl* m_albumList = nullptr;
    CSizerBar* m_splitter = nullptr;
    QPoint m_dragStart;
};

// The browser run over the album's files, then, for a non-empty choice, the
// check of the chosen files under "Verifying files": true with the files
// that passed, false (files unchanged) when either was cancelled or nothing
// was chosen.
bool ChooseAlbumFiles(std::vector<std::string>& files, CLiveOption& settings, QWidget* parent);
