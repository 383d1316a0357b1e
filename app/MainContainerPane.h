#pragma once

#include "app/ContHtmlWnd.h"
#include "app/ContainerViewerHost.h"
#include "app/services/windows/MainContainer.h"
#include "app/services/windows/ThumbViewer.h"
#include "core/threads/Clock.h"
#include "core/text/Guid.h"
#include "core/live/LiveObject.h"
#include "core/live/RefCounted.h"
#include "platform/MessageTarget.h"
#include "platform/qt/QtCallQueue.h"
#include "ui/account/viewers/windows/ImageViewer.h"

#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ArgList;
class CLiveCollection;
class CLiveEvent;
class CLiveOption;
class CT_AlbumInfo;
class CT_FileInfo;
class IContainerPaneHost;

// The content area in the middle of the workspace: an HTML page view, the
// picture viewer and the thumbnail view stacked, one of them visible. It
// attaches the thumbnail view to a collection, opens a contact's album by
// asking the owner's client for its file list, follows the named UI events
// that ask for a page, an album or a picture, and carries out what the
// thumbnail view's clicks and keys do to the selected files. UI thread only.
class CMainContainerPane : public QWidget, public IMainContainerPane {
public:
    static constexpr int kThumbViewerId = 1234;
    static constexpr int kRetryTimer = 1;
    static constexpr Clock::Duration kRetryPeriod = std::chrono::milliseconds(2000);
    static constexpr int kMaxRetries = 6;
    static constexpr std::uint32_t kPeerReplyMessage = 1026;
    // The folder watcher's message about a picture being edited.
    static constexpr std::uint32_t kWatchedFileMessage = 1027;
    // The contacts' albums whose files stay in memory once the view moved
    // on, the latest shown: going back to one shows it at once, an older one
    // is read again from its stored list.
    static constexpr std::size_t kKeptAlbumCollections = 8;

    // The host stays for the pane's life; timers read the clock.
    CMainContainerPane(const UiTheme& theme, IContainerPaneHost& host, Clock& clock = Clock::Real());
    ~CMainContainerPane() override;

    // Makes the three views inside the parent with the control id, shows the
    // thumbnail view and subscribes to the named events; false without a parent.
    [[nodiscard]] bool Create(QWidget* parent, int controlId);

    // IMainContainerPane
    int GetViewMode() const override { return m_viewMode; }
    CThumbViewer* GetThumbViewer() override { return &m_thumbViewer; }
    void SetViewMode(int mode) override;
    bool IsShowingCollection(const CBaseCollection* collection) const override;
    void ShowCollection(CBaseCollection* collection, bool switchToThumbnails) override;
    void ShowBlankPage() override;
    void SelectAllThumbs() override;
    void GetSelectedFileGuids(std::vector<std::string>& guids) const override;
    bool AreAllSelectedFiles(bool own) const override;
    bool AreAllSelectedRemote() const override { return AreAllSelectedFiles(false); }
    bool IsShowingSearchResults() const override;
    bool IsShowingContactAlbum() const override;
    void ForwardKey(const QKeyEvent& event) override;

    CImageViewer* GetImageViewer() { return &m_imageViewer; }
    CContHtmlWnd* GetHtmlView() { return &m_htmlView; }
    // The page last loaded into the page view.
    int GetShownPage() const { return m_shownPage; }

    // Opens an album in the thumbnail view; a contact's album that is not
    // listed yet is tried again every 2 s, six times.
    void BrowseToAlbum(const std::string& albumKey, bool force, bool switchToThumbnails, const std::string& memberKey);
    void OpenItem(int itemId, bool playLocal, bool playRemote);
    void RotateSelected(int degrees);
    void ShowPendingImage();
    void SelectLocalAlbumAndShowPending(const std::string& albumKey);

    // The handlers of the named events, with their values.
    void OnNewUrl(const std::string& url);
    void OnBrowseToAlbum(const std::string& albumKey, const std::string& memberKey);
    void OnBrowseToImageInAlbum(const std::string& pictureKey, const std::string& albumKey,
                                const std::string& memberKey);
    void OnRemoteAlbumUpdate(const std::string& albumKey);
    // A contact went offline (a view of his album says so) or came back (a
    // view that said so opens the album again).
    void OnContactStatusChange(const std::string& memberKey);
    void OnPeerReply(const ArgList& args);

    // The thumbnail view's callbacks.
    void OnThumbClick(int itemId);
    void OnThumbActivate(int itemId);
    void OnThumbKey(int virtualKey, bool keyDown);
    void OnThumbCollectionLoaded();
    // The context menus: of the selection (right click on an item) and of
    // the shown album (right click on the background).
    void OnThumbRightClick(int itemId);
    void OnThumbBackgroundMenu();
    // A command of those menus; `own` tells the own files' menus from others'.
    void RunSelectionCommand(int command, int itemId, bool own);
    void RunBackgroundCommand(int command, const std::string& albumGuid);

    // Timer 1 when its time on the clock has come (the poll calls it).
    void CheckRetryTimer();
    bool IsRetryTimerRunning() const { return m_retryDeadline != Clock::kNever; }
    int GetRetryCount() const { return m_retryCount; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SelectedFile {
        int index = -1;
        CLiveObjectPtr<CLiveObject> object;
        CT_FileInfo* record = nullptr; // the object's
    };

    void OnMessage(const platform::Message& message);
    void OnDocumentComplete();
    void OnRetryTimer();
    void StartRetryTimer();
    void KillRetryTimer();
    void LoadPage(int page);
    void EnterPictureView();
    void UpdateHeader();
    // The selected items from the last list index to the first.
    std::vector<SelectedFile> GetSelectedFileRecords() const;
    // The item's object, held, with its file record (none when the item is gone).
    SelectedFile FindItemFile(int itemId) const;
    // The contacts' album object of the key; its record goes to `record`.
    CLiveObjectPtr<CLiveObject> FindContactAlbum(const std::string& albumKey, CT_AlbumInfo*& record) const;
    void RemoveSelectedFromAlbum();
    static bool AreAllPictures(const std::vector<SelectedFile>& files);
    // A local package among the selected files: no menu for it.
    bool HasSelectedPackage() const;
    void ShowOwnFilesMenu(int itemId);
    void ShowRemoteFilesMenu(int itemId);
    // Deletes the selected files from the disk and from every album.
    void DeleteSelectedFiles();
    // The selected files on the disk and in the database; with a set, only those.
    void DeleteFiles(const std::set<std::string>& only);
    // A local picture to the default editor (or, with an editors menu's
    // command, to that editor), watched so that its thumbnail follows the edits.
    void EditPicture(int itemId, int editorCommand = 0);
    void OnWatchedFileChanged(const std::string& path);
    void ShowFileProperties(bool readOnly);
    void ChatWithFileOwner(const CT_FileInfo& record);
    void CommentOnFile(const CT_FileInfo& record);
    void AddFileOwnerToContacts();
    std::string ShownCollectionKey() const;
    // The shown album is a contact's whose file list was asked of him and
    // has not come.
    bool AwaitsFileList(const std::string& albumKey) const;
    using FileObjects = std::vector<std::unique_ptr<CLiveContainerObject>>;
    // Reads a contact's album without waiting: its objects come back to
    // AddAlbumFiles on this window's thread.
    void ReadAlbumFiles(const std::string& albumKey);
    // Adds the objects from `from` on to the album's collection, at most
    // kAddedPerStep in one step of the window's thread.
    void AddAlbumFiles(const std::string& albumKey, const std::shared_ptr<FileObjects>& objects, std::size_t from);
    static constexpr std::size_t kAddedPerStep = 2500;
    // Notes the made collection as the latest shown and empties those shown
    // before the kept ones; the collections themselves stay, as the peer
    // reply handler may be filling one.
    void LetGoOfOldAlbums(const CLiveCollection* shown);
    bool IsOwnFile(const CT_FileInfo& record) const;
    bool RunPackageAction(const CT_FileInfo& record, const char* action);
    CLiveOption* Settings() const;
    std::uint32_t ReadSetting(const char* name, std::uint32_t fallback) const;

    IContainerPaneHost& m_host;
    Clock& m_clock;
    CContHtmlWnd m_htmlView;
    CContainerViewerHost m_viewerHost;
    CImageViewer m_imageViewer;
    CThumbViewer m_thumbViewer;
    int m_viewMode = ViewNone;
    RefPtr<CLiveEvent> m_pEvClient;
    std::string m_pendingImageKey;
    // The pictures handed to the editor, watched for the pane's life.
    std::set<std::string> m_watchedFiles;
    int m_retryCount = 0;
    GuidKey m_pendingAlbumKey;
    GuidKey m_pendingMemberKey;
    // File collections of contacts' albums this pane made, the latest shown last.
    std::vector<std::unique_ptr<CLiveCollection>> m_madeCollections;
    std::shared_ptr<platform::MessageTarget> m_window;
    // Where database answers come back to this window.
    std::unique_ptr<platform::QtCallQueue> m_calls;
    std::uint32_t m_clientCookie = 0;
    Clock::TimePoint m_retryDeadline = Clock::kNever;
    QTimer m_retryPoll;
    int m_shownPage = 0;
    // The contact's album the view gave up on when he went offline.
    std::string m_offlineAlbumKey;
    std::string m_offlineMemberKey;
};
