#pragma once

#include "ui/account/player/IMediaPlayerView.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

#include <QWidget>

#include <vector>

class CBmpButtonWnd;
class CBmpSliderWnd;
class CMediaInfoWnd;
class MediaPlayback;
class UiTheme;

// The bottom of the player (child 59651): the seek slider across the bar,
// play/pause, stop and mute, the volume slider and the information strip.
// It hands its controls to the playback and shows its state.
class CMediaCtrlBarWnd : public QWidget, public IWinMgrClient {
public:
    // The children's control ids.
    static constexpr int kInfoId = 59649;
    static constexpr int kPlayId = 59650;
    static constexpr int kStopId = 59651;
    static constexpr int kMuteId = 59652;
    static constexpr int kSeekId = 59653;
    static constexpr int kVolumeId = 59654;

    CMediaCtrlBarWnd(const UiTheme& theme, MediaPlayback*& playback, QWidget* parent);

    void SetMute(bool muted);
    void ToggleMute();
    bool IsMuted() const;
    void SetVolumePos(int volume);
    void SetSeekRange(int minimum, int maximum);
    void SetSeekPos(int position);
    IMediaPlayerView::SeekSlider Seek() const;
    // A slider of the bar is being dragged.
    bool IsOperated() const;
    CMediaInfoWnd& Info() const { return *m_info; }
    // The information strip's preferred height and the buttons' row.
    int GetBarHeight() const;
    // Shows the playback's state: buttons, tool-tips, enabled sliders.
    void Refresh();

    CBmpButtonWnd& PlayButton() const { return *m_play; }
    CBmpButtonWnd& MuteButton() const { return *m_mute; }
    CBmpSliderWnd& SeekSlider() const { return *m_seek; }
    CBmpSliderWnd& VolumeSlider() const { return *m_volume; }

    // The layout's size queries: each child's minimum size.
    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<LayoutEntry> m_table;
    CWinMgr m_winMgr;
    // The playback lives in the player window; the bar reads it through
    // the window's pointer, which is null while the window is being made.
    MediaPlayback*& m_playback;
    CMediaInfoWnd* m_info;
    CBmpButtonWnd* m_play;
    CBmpButtonWnd* m_stop;
    CBmpButtonWnd* m_mute;
    CBmpSliderWnd* m_seek;
    CBmpSliderWnd* m_volume;
};
