#pragma once

#include "platform/MessageTarget.h"
#include "platform/dshow/Interfaces.h"

#include <string>

// What the player's playback asks of its window: timers, the texts of the
// information strip and the view, the control bar, the view's video window
// and the window's sizing. The player window implements it; tests fake it.
class IMediaPlayerView {
public:
    // The seek slider as the control bar holds it.
    struct SeekSlider {
        int position = 0;
        int minimum = 0;
        int maximum = 1;
        bool dragging = false;
    };

    // Timer `id` fires every `periodMs` until killed; starting a running
    // timer restarts it.
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void KillTimer(int id) = 0;

    // The text of the information strip and of the view.
    virtual void ShowTitle(const std::string& text) = 0;

    virtual void SetSeekRange(int minimum, int maximum) = 0;
    virtual void SetSeekPos(int position) = 0;
    virtual SeekSlider Seek() const = 0;
    virtual void SetTotalTime(int hours, int minutes, int seconds) = 0;
    virtual void SetCurrentTime(int hours, int minutes, int seconds) = 0;
    virtual void SetVolumePos(int volume) = 0;
    virtual bool IsMuted() const = 0;
    virtual void ToggleMute() = 0;
    // The bar shows the play state, the volume and the seekable state anew.
    virtual void RefreshControlBar() = 0;

    // Where the graph's and the stream source's notices go.
    virtual platform::MessageTargetRef NotifyTarget() const = 0;
    // The view window that owns the video surface, and the window that
    // takes the surface's mouse and keys.
    virtual platform::OAHWND ViewHandle() const = 0;
    virtual platform::OAHWND DrainHandle() const = 0;
    // The view keeps the video window (null: none) and shows or hides it.
    virtual void SetVideoWindow(platform::IVideoWindow* window) = 0;
    virtual void ShowVideo(bool show) = 0;
    // Removes the advertisement movie from the view and resets the
    // advertisement state.
    virtual void ClearAdvertisement() = 0;
    // Empties the sponsor bar's text and link.
    virtual void ClearSponsor() = 0;

    // The window's sizing rules.
    virtual bool ShouldResizePlayer() const = 0;
    virtual void ZoomToVideo() = 0;
    virtual void FitVideo(bool fit) = 0;
    virtual void RestartControlBarTimer() = 0;

    // Asks the servers for an advertisement before the item plays; E_FAIL
    // when the request could not be queued.
    virtual platform::HRESULT RequestAdPackage() = 0;

    // A contact's file arrived whole at `path`: keep it as the file's
    // untranscoded copy in the media cache.
    virtual void KeepReceivedCopy(const std::string& fileGuid, const std::string& path) = 0;

protected:
    ~IMediaPlayerView() = default;
};
