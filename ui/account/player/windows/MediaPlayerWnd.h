#pragma once

#include "ui/account/player/AdvertisementChain.h"
#include "ui/account/player/FullScreenMouse.h"
#include "ui/account/player/IMediaPlayerView.h"
#include "ui/account/player/MediaPlayback.h"
#include "ui/account/player/PlayerWindowMaths.h"
#include "ui/account/player/ScreenSaverSetting.h"
#include "core/live/RefCounted.h"
#include "core/threads/Clock.h"
#include "ui/controls/MinFrameWnd.h"

#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class CLiveEvent;
class CT_FileInfo;
class CMediaCtrlBarWnd;
class CMediaPlayerViewWnd;
class CMediaSponsorBarWnd;
class IScreenSaver;
class QAction;
class QMenu;
class QWidget;
class CStaticLink;
class UiTheme;

namespace platform {
class QtCallQueue;
class QtMessageTarget;
}

// The program's single media player: a frame with its menu and keys, the
// view, the sponsor bar and the control bar, over the window-free playback.
// Messages 1025 to 1030 reach it through its message target. Its timers
// run on the clock it is given.
class CMediaPlayerWnd : public CMinFrameWnd, public IMediaPlayerView {
public:
    // What the player asks of the program: the longest advertisement time
    // (the option "AdRunningTime"), the media cache.
    struct Hooks {
        std::function<std::uint32_t()> adRunningTime;
        std::function<void(const std::string& fileGuid, const std::string& path)> keepReceivedCopy;
        // "Open File": the program's file picker for one audio or video
        // file; its FileGUID, or empty when none was chosen.
        std::function<std::string()> chooseMediaFile;
    };

    // The options it starts from; they are read back with Options().
    struct Options {
        int zoomState = 1;
        bool fitVideo = true;
        bool fitPlayer = true;
        int volume = -1500;
        bool muted = false;
    };

    CMediaPlayerWnd(const UiTheme& theme, Clock& clock, std::unique_ptr<IScreenSaver> screenSaver,
                    const Options& options);
    ~CMediaPlayerWnd() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    Options CurrentOptions() const;
    platform::MessageTargetRef Target() const;
    MediaPlayback& Playback() { return *m_playback; }
    CMediaPlayerViewWnd& View() const { return *m_view; }
    CMediaCtrlBarWnd& ControlBar() const { return *m_bar; }

    // The viewers' entry: a local file opens and plays; a contact's file
    // is looked up (in the database, else in the search results) and asked
    // of its owner.
    void PlayMediaItem(bool local, const std::string& path, const std::string& fileGuid);
    void PlayLocalFile(const std::string& path, const std::string& name = {});
    // A contact's file: asks its owner's computer (`ownerGuid`) for the
    // stream, which comes later as a prepared graph; an advertisement may
    // come first. False when the request could not be sent.
    bool PlayContactFile(const std::string& fileGuid, const std::string& ownerGuid, const std::string& title,
                         bool advertisementExpected);
    void PrepareOpen(bool advertisementExpected);
    void HidePlayer();
    // Runs a menu or key command; false when it is disabled or unknown.
    bool RunCommand(unsigned command);
    std::optional<MediaPlayback::CommandState> StateOf(unsigned command) const;

    void ToggleFullScreen();
    bool IsFullScreen() const { return m_fullScreen; }
    void OnFullScreenMouseMove(const QPoint& point);
    // The sizing rules.
    void ResizeForVideo(int width, int height, bool fit);

    // IMediaPlayerView
    void StartTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    void ShowTitle(const std::string& text) override;
    void SetSeekRange(int minimum, int maximum) override;
    void SetSeekPos(int position) override;
    SeekSlider Seek() const override;
    void SetTotalTime(int hours, int minutes, int seconds) override;
    void SetCurrentTime(int hours, int minutes, int seconds) override;
    void SetVolumePos(int volume) override;
    bool IsMuted() const override;
    void ToggleMute() override;
    void RefreshControlBar() override;
    platform::MessageTargetRef NotifyTarget() const override { return Target(); }
    platform::OAHWND ViewHandle() const override;
    platform::OAHWND DrainHandle() const override;
    void SetVideoWindow(platform::IVideoWindow* window) override;
    void ShowVideo(bool show) override;
    void ClearAdvertisement() override;
    void ClearSponsor() override;
    bool ShouldResizePlayer() const override;
    void ZoomToVideo() override;
    void FitVideo(bool fit) override;
    void RestartControlBarTimer() override;
    platform::HRESULT RequestAdPackage() override;
    void KeepReceivedCopy(const std::string& fileGuid, const std::string& path) override;

    // The reply to the advertisement request.
    void OnAdPackage(int result, const csm::message* reply, std::uint32_t adRunningTime);
    // Each timer whose time on the clock has come ticks once (the poll calls
    // it); its next tick is a period from now.
    void CheckTimers();
    CMediaSponsorBarWnd& SponsorBar() const { return *m_sponsorBar; }
    CStaticLink& SponsorLink() const;

    // CMinBase
    void GetMinimumRect(QRect& rect) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Handle(const platform::Message& message);
    void OnReply(std::uint32_t message);
    void OnTimer(int id);
    void PlayContactRecord(const std::string& fileGuid, CT_FileInfo& record);
    // "Open File": the chosen file's local path, read while the window goes
    // on, is opened.
    void OpenChosenFile();
    void BuildMenus();
    void UpdateMenu(QMenu* menu);
    void OnAdvertisementTimer();
    // The accepted offer's area, title and kind, while its sponsor shows.
    void ShowAdvertisement(const AdOffer& offer);
    void EnterFullScreen();
    void ExitFullScreen();
    void ShowControlBar();
    void HideControlBar();
    player_maths::Size PlayerMinimum() const;
    bool GetVideoSize(int& width, int& height) const;

    struct Timer {
        Clock::Duration period;
        Clock::TimePoint due;
    };

    Clock& m_clock;
    Options m_options;
    Hooks m_hooks;
    MediaPlayback* m_playbackPointer = nullptr; // what the bar reads
    CMediaPlayerViewWnd* m_view;
    CMediaSponsorBarWnd* m_sponsorBar;
    CMediaCtrlBarWnd* m_bar;
    std::unique_ptr<MediaPlayback> m_playback;
    std::unique_ptr<IScreenSaver> m_screenSaver;
    ScreenSaverSetting m_screenSaverSetting;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    std::unique_ptr<platform::QtCallQueue> m_calls; // the database's answers
    // The servers' and the peers' replies, told to the window as 1027 and 1028.
    RefPtr<CLiveEvent> m_serverEvent;
    RefPtr<CLiveEvent> m_clientEvent;
    std::map<int, Timer> m_timers; // by timer id
    QTimer m_timerPoll;
    std::map<unsigned, QAction*> m_actions;
    QMenu* m_contextMenu = nullptr;
    AdvertisementChain m_ad;
    FullScreenMouse m_mouse;
    bool m_fullScreen = false;
    // Set while the window is destroyed: late server answers are ignored.
    bool m_closing = false;
    // The log has said once that advertisements are skipped.
    bool m_flashSkipNoted = false;
    // What the title said before an advertisement took it.
    std::string m_titleBeforeAd;
    QRect m_savedGeometry;
};
