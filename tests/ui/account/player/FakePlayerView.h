/*
 * Replaces the player window with plain fields: calls that set something overwrite a value, calls
 * that ask for an action raise a counter or append to a list, and the getters return what the test
 * or an earlier call left there. Timers and window messages are merely recorded or queued. The
 * test has to call the playback's handlers itself, which keeps it in charge of the order of
 * events.
 */
#pragma once

#include "platform/QueueMessageTarget.h"
#include "ui/account/player/IMediaPlayerView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The player window as the playback sees it, recording what it is told.
class FakePlayerView : public IMediaPlayerView {
public:
    FakePlayerView();

    // Starting a running timer again only replaces its period, and nothing here ever fires.
    void StartTimer(int id, int periodMs) override { timers[id] = periodMs; }
    void KillTimer(int id) override { timers.erase(id); }
    void ShowTitle(const std::string& text) override { titles.push_back(text); }
    void SetSeekRange(int minimum, int maximum) override;
    void SetSeekPos(int position) override;
    // Returns the slider as last set, so a test may also write slider directly to place the user's
    // thumb.
    SeekSlider Seek() const override { return slider; }
    void SetTotalTime(int hours, int minutes, int seconds) override { total = {hours, minutes, seconds}; }
    void SetCurrentTime(int hours, int minutes, int seconds) override { current = {hours, minutes, seconds}; }
    void SetVolumePos(int volume) override { volumePos = volume; }
    bool IsMuted() const override { return muted; }
    void ToggleMute() override { muted = !muted; }
    void RefreshControlBar() override { ++refreshes; }
    // Hands out the queue without giving up ownership; messages wait there until the test looks.
    platform::MessageTargetRef NotifyTarget() const override { return window; }
    // The two handles are arbitrary but different, so one cannot be taken for the other.
    platform::OAHWND ViewHandle() const override { return 0x5900; }
    platform::OAHWND DrainHandle() const override { return 0x1234; }
    // Kept as a bare pointer that holds no reference to the video window.
    void SetVideoWindow(platform::IVideoWindow* video) override { videoWindow = video; }
    void ShowVideo(bool show) override { videoShown = show; }
    void ClearAdvertisement() override { ++adClears; }
    void ClearSponsor() override { ++sponsorClears; }
    bool ShouldResizePlayer() const override { return resizePlayer; }
    void ZoomToVideo() override { ++zooms; }
    void FitVideo(bool fit) override { fits.push_back(fit); }
    void RestartControlBarTimer() override { ++barTimerRestarts; }
    platform::HRESULT RequestAdPackage() override;
    void KeepReceivedCopy(const std::string& fileGuid, const std::string& path) override;

    // The last text shown, empty before any.
    std::string LastTitle() const { return titles.empty() ? std::string() : titles.back(); }

    std::shared_ptr<platform::QueueMessageTarget> window;
    // Period in milliseconds by timer id, holding just the running ones. Reading with [] adds a
    // missing id with 0, so use count() to check for absence.
    std::map<int, int> timers;
    std::vector<std::string> titles;
    SeekSlider slider;
    // Hours, minutes and seconds, as for the current time below.
    std::vector<int> total{0, 0, 0};
    std::vector<int> current{0, 0, 0};
    int volumePos = 0;
    bool muted = false;
    int refreshes = 0;
    platform::IVideoWindow* videoWindow = nullptr;
    bool videoShown = false;
    int adClears = 0;
    int sponsorClears = 0;
    bool resizePlayer = false;
    int zooms = 0;
    std::vector<bool> fits;
    int barTimerRestarts = 0;
    int adRequests = 0;
    std::vector<std::pair<std::string, std::string>> keptCopies;
};
