#pragma once

#include "core/live/RefCounted.h"
#include "core/threads/Clock.h"
#include "platform/MessageTarget.h"
#include "ui/account/viewers/ImageRetrievalReport.h"
#include "ui/account/viewers/ImageViewerModel.h"
#include "ui/account/viewers/ViewerAction.h"
#include "ui/account/viewers/ViewerItemShow.h"
#include "ui/controls/VadroToolBar.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ArgList;
class CBaseCollection;
class CFullScreenViewerCtrl;
class CLiveEvent;
class CLiveOption;
class CNavToolBar;
class CViewerCtrl;
class IImageViewerHost;
class UiTheme;
namespace platform {
class QtCallQueue;
}

// The window in the middle of the main window that shows one item of a
// live collection at a time: a picture, or for audio and video an
// information card with the item's picture. It steps through the
// collection in its order, zooms, rotates and switches to full screen.
// Pictures come from the image retrieval, painted block by block as rows
// are reported complete. UI thread only.
class CImageViewer : public QWidget, public IToolBarOwner {
public:
    static constexpr std::uint32_t kReportMessage = 1025;
    static constexpr std::uint32_t kCollectionMessage = 1026;
    static constexpr std::uint32_t kWatchedFileMessage = 1027;
    static constexpr Clock::Duration kRedrawDelay = std::chrono::milliseconds(500);

    enum StatusKind { Loading = 0, Failed = 1, Showing = 2, CallerText = 3 };

    // The host stays for the viewer's life; the deferred redraw and the
    // full screen's toolbar run on the clock.
    explicit CImageViewer(const UiTheme& theme, IImageViewerHost& host, Clock& clock = Clock::Real(),
                          QWidget* parent = nullptr);
    ~CImageViewer() override;

    // Lets go of the previous collection, puts a cursor on the item of the
    // new one and shows it; a null collection only lets go.
    void SetCollection(CBaseCollection* collection, int itemId);
    // Lets go of the collection without telling the host: for a pane that is
    // being destroyed, whose host's windows may be gone already.
    void DetachCollection();
    CBaseCollection* GetCollection() const { return m_model.GetCollection(); }
    int GetCurrentItemId() const { return m_model.GetCurrentItemId(); }
    bool HasPrevious() const { return m_model.HasPrevious(); }
    bool HasNext() const { return m_model.HasNext(); }
    // The caller's text in both views.
    void SetStatusText(const std::string& text);
    // The item is read again: a new watermark of its album shows at once.
    void ShowAgain();

    // Full screen when the normal view is current, else back.
    void ToggleFullScreen();
    // The main container pane's keys (Windows virtual keys); true when used.
    bool OnKey(int virtualKey, bool shift = false);
    // A command of the toolbar or a context menu; the "Edit With" entries
    // only with the editor-range flag (the context menu of a local picture).
    void RunCommand(int command, bool editorRange);
    // A command of the full-screen view's keys or toolbar.
    void RunFullScreenCommand(int command);
    void ShowContextMenu();

    // The deferred redraw when its time on the clock has come (the poll
    // calls it).
    void CheckRedrawTimer();
    bool IsRedrawTimerRunning() const { return m_redrawDeadline != Clock::kNever; }

    int GetStatusKind() const { return m_statusKind; }
    // The text both views show without a picture.
    const std::string& GetStatusText() const { return m_statusText; }
    bool IsPictureShown() const { return m_pictureShown; }
    bool IsFullScreen() const;
    CViewerCtrl& GetNormalView() const { return *m_normalView; }
    CFullScreenViewerCtrl& GetFullScreenView() const { return *m_fullScreenView; }
    CViewerCtrl& GetCurrentView() const;
    CNavToolBar& GetToolbar() const { return *m_toolbar; }
    CLiveEvent* GetResultEvent() const { return m_resultEvent.get(); }
    // What the item was last asked at.
    const ViewerRequest& GetRequest() const { return m_request; }
    const std::string& GetRequestedTransformation() const { return m_requestedTransformation; }

    // IToolBarOwner
    void OnToolBarCommand(int command) override;
    QString GetToolTipText(int command) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Layout();
    void RunAction(ViewerAction action, int editor = -1);
    void ShowCurrentItem();
    void ShowFailure();
    void StopCurrentItem();
    void Navigate(ViewerAction where);
    void Rotate(int degrees);
    void BackToThumbnails();
    void SetFullScreen(bool on);
    void ShowBitmap(const SharedBitmap& picture, int flags);
    void ShowAudioCard(const SharedBitmap& picture);
    void SetStatus(int kind, const std::string& text = {});
    void SetTitle();
    void Zoom(int zoom);
    void UpdateZoomStatus();
    void EnableButtons(const std::vector<int>& commands, bool enable);
    void ShowProperties();
    void FindAlike();
    void Edit(int editor);
    void ToggleWatermark();
    void ToggleResampleQuality();
    void OnMessage(const platform::Message& message);
    void OnReport(const ArgList& args);
    void OnWatchedFileChanged(const std::string& path);
    void WatchPath(const std::string& path);
    void StartRedrawTimer();
    void KillRedrawTimer();
    std::uint32_t ReadSetting(const char* name, std::uint32_t fallback) const;

    const UiTheme& m_theme;
    IImageViewerHost& m_host;
    Clock& m_clock;
    CImageViewerModel m_model;
    std::unique_ptr<CViewerCtrl> m_normalView;
    std::unique_ptr<CFullScreenViewerCtrl> m_fullScreenView;
    CViewerCtrl* m_currentView;
    std::vector<ToolBarButtonDef> m_buttons;
    std::unique_ptr<CNavToolBar> m_toolbar;
    // The picture the views show and the audio card's, held while shown.
    SharedBitmap m_shown;
    SharedBitmap m_audioCard;
    int m_statusKind = Loading;
    std::string m_statusText;
    RefPtr<CLiveEvent> m_resultEvent;
    std::uint32_t m_resultCookie = 0;
    // The collection's change event, whose reports are only taken.
    RefPtr<CLiveEvent> m_collectionEvent;
    std::uint32_t m_collectionCookie = 0;
    std::shared_ptr<platform::MessageTarget> m_window;
    // Answers of the database posted back to this window.
    std::unique_ptr<platform::QtCallQueue> m_calls;
    int m_lastRows = 0;
    Clock::TimePoint m_redrawDeadline = Clock::kNever;
    QTimer m_redrawPoll;
    bool m_pictureShown = true;
    std::string m_watchedPath;
    std::string m_fileGuid;
    std::string m_transformationGuid;
    std::string m_requestedTransformation;
    ViewerRequest m_request;
};
