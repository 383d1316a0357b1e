/*
 * Builds the player's control bar and links its controls to the playback. BarTable describes the
 * layout that m_winMgr works out at a resize, with OnWinMgr giving the children's minimum sizes.
 * Clicks and drags call the playback through m_playback, and Refresh then reads the state back
 * into faces, enabled controls and tool-tips. The mute state has no field of its own: it is the
 * check of the mute button. Since m_playback may be null, each use tests it first.
 */
#include "ui/account/player/windows/MediaCtrlBarWnd.h"

#include "ui/account/player/ControlBarTexts.h"
#include "ui/account/player/MediaPlayback.h"
#include "ui/account/player/windows/MediaInfoWnd.h"

#include "ui/controls/BmpButtonWnd.h"
#include "ui/controls/BmpSliderWnd.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/UiTheme.h"

#include <array>

namespace {

constexpr int kSpace = 3;

// Rows stack from top to bottom, columns from left to right: the seek
// slider across the bar, below it the buttons, the volume and the strip,
// which takes 40 % of its row.
std::vector<LayoutEntry> BarTable()
{
    using Bar = CMediaCtrlBarWnd;
    // Each ROWS or COLUMNS entry opens a group that needs its own LAYOUT_END_GROUP: ten are opened
    // and ten closed here. Id -1 marks an entry that is only space. The nested groups put a
    // LAYOUT_REST spacer above the smaller controls, which pushes them down beside the taller play
    // button.
    return {
        {LAYOUT_ROWS | LAYOUT_FIT, 0, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_COLUMNS | LAYOUT_FIT, 0, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_REST, Bar::kSeekId, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_COLUMNS | LAYOUT_REST, 0, 0},
        {LAYOUT_ROWS | LAYOUT_REST, 0, 0},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_COLUMNS | LAYOUT_FIT, 0, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_FIT, Bar::kPlayId, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_ROWS | LAYOUT_REST, 0, 0},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_COLUMNS | LAYOUT_FIT, 0, 0},
        {LAYOUT_FIT, Bar::kStopId, 0},
        {LAYOUT_ROWS | LAYOUT_REST, 0, 0},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_COLUMNS | LAYOUT_FIT, 0, 0},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_FIT, Bar::kMuteId, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_ROWS | LAYOUT_FIT, 0, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_FIT, Bar::kVolumeId, 0},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_PERCENT, Bar::kInfoId, 40},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, kSpace},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

// The faces of a button: per visual state (normal, hover, pressed) the
// bitmap of its first face and of its second one (0 for none).
using Faces = std::array<std::array<int, 2>, CBmpButtonWnd::kStateCount>;
constexpr Faces kPlayFaces{{{14250, 15011}, {15009, 15012}, {15010, 15013}}}; // play, pause
// Stop has one face, so the second bitmap is 0 and is not loaded; Refresh therefore leaves stop
// out of its SelectFace calls.
constexpr Faces kStopFaces{{{15014, 0}, {15015, 0}, {15016, 0}}};
constexpr Faces kMuteFaces{{{15017, 15020}, {15018, 15021}, {15019, 15022}}}; // muted, sound

CBmpButtonWnd* MakeButton(const UiTheme& theme, QWidget* parent, const Faces& faces, QSize size)
{
    auto* button = new CBmpButtonWnd(theme, theme.GetColor(5), parent);
    button->setFixedSize(size);
    // Starts from an empty list, so that face 0 and face 1 of a state are the bitmaps loaded
    // below, in the order the table gives them.
    button->ClearImages();
    for (int state = 0; state < CBmpButtonWnd::kStateCount; ++state)
        for (const int bitmap : faces[static_cast<std::size_t>(state)])
            if (bitmap != 0)
                (void)button->LoadStateImage(state, bitmap); // a missing picture leaves the face blank
    return button;
}

// The sliders' pictures, in the slider's order of pieces.
constexpr std::array<int, CBmpSliderWnd::kPieceCount> kSliderPieces{25029, 25030, 25031, 25032,
                                                                    25033, 25034, 25035, 25036};

// A slider on the bar's colour with the pictures at the thumb's height, the
// track that much inset from top and bottom.
CBmpSliderWnd* MakeSlider(const UiTheme& theme, QWidget* parent, int thumbHeight, int trackInset)
{
    // The inset counts twice in the track's height: the seek slider's 15 and 3 leave a track 9
    // high, the volume slider's 10 and 2 leave 6.
    auto* slider = new CBmpSliderWnd(theme, theme.GetColor(5), parent);
    (void)slider->LoadImages(thumbHeight, trackInset, kSliderPieces); // without pictures it shows its colour
    return slider;
}

// Shows the first or the second face of every state.
void SelectFace(CBmpButtonWnd& button, unsigned face)
{
    // All states switch together; otherwise a hover or a press would bring back the face of the
    // earlier state.
    for (int state = 0; state < CBmpButtonWnd::kStateCount; ++state)
        (void)button.SelectImage(state, face);
    button.Refresh();
}

} // namespace

// m_winMgr is handed the storage of m_table, so the table has to be built first and must not be
// resized or replaced afterwards.
CMediaCtrlBarWnd::CMediaCtrlBarWnd(const UiTheme& theme, MediaPlayback*& playback, QWidget* parent)
    : QWidget(parent), m_table(BarTable()), m_winMgr(m_table.data()), m_playback(playback),
      m_info(new CMediaInfoWnd(theme, this)),
      m_play(MakeButton(theme, this, kPlayFaces, {28, 28})), m_stop(MakeButton(theme, this, kStopFaces, {24, 24})),
      m_mute(MakeButton(theme, this, kMuteFaces, {19, 18})), m_seek(MakeSlider(theme, this, 15, 3)),
      m_volume(MakeSlider(theme, this, 10, 2))
{
    // As a toggle the button flips its check on a click, before the handler below runs, so IsMuted
    // already gives the new state there.
    m_mute->SetToggle(true);
    // The range 0 to 1 with the thumb at 0 only fills in until SetSeekRange brings the item's own.
    m_seek->setMinimumHeight(15);
    (void)m_seek->SetRange(0, 1);
    (void)m_seek->SetPos(0);
    m_volume->setFixedSize(100, 10);
    (void)m_volume->SetRange(MediaPlayback::kVolumeMin, MediaPlayback::kVolumeMax);
    (void)m_volume->SetPos(MediaPlayback::kVolumeMax);
    // The ids join each child to its entry in BarTable and its case in OnWinMgr; a new control
    // needs all three.
    SetDlgCtrlID(*m_info, kInfoId);
    SetDlgCtrlID(*m_play, kPlayId);
    SetDlgCtrlID(*m_stop, kStopId);
    SetDlgCtrlID(*m_mute, kMuteId);
    SetDlgCtrlID(*m_seek, kSeekId);
    SetDlgCtrlID(*m_volume, kVolumeId);

    connect(m_play, &CBmpButtonWnd::Clicked, this, [this] {
        if (m_playback)
            m_playback->TogglePlayPause();
        Refresh();
    });
    connect(m_stop, &CBmpButtonWnd::Clicked, this, [this] {
        if (m_playback)
            m_playback->StopPlayback();
        Refresh();
    });
    // The button has toggled itself; the volume follows.
    connect(m_mute, &CBmpButtonWnd::Clicked, this, [this] {
        // The level stays as it was; it is set again so that the playback applies it under the new
        // mute state.
        if (m_playback)
            m_playback->SetVolume(m_playback->Volume());
        Refresh();
    });
    // The seek slider seeks as it is dragged and ends the tracking at the
    // release; the volume follows its slider at every step.
    connect(m_seek, &CBmpSliderWnd::ThumbTrack, this, [this](int position) {
        if (m_playback)
            m_playback->Seek(position, false);
    });
    // The end of the drag reads the slider itself, and the true tells the playback that no more
    // steps of this drag follow.
    connect(m_seek, &CBmpSliderWnd::EndScroll, this, [this] {
        if (m_playback)
            m_playback->Seek(m_seek->GetPos(), true);
    });
    // Serves both signals. It reads the slider instead of taking ThumbTrack's position, which Qt
    // allows a slot to leave out.
    const auto followVolume = [this] {
        if (m_playback)
            m_playback->SetVolume(m_volume->GetPos());
        Refresh();
    };
    connect(m_volume, &CBmpSliderWnd::ThumbTrack, this, followVolume);
    connect(m_volume, &CBmpSliderWnd::EndScroll, this, followVolume);
}

bool CMediaCtrlBarWnd::OnWinMgr(int id, LayoutNotify& notify)
{
    if (notify.code != WINMGR_SIZE_QUERY)
        return false;
    LayoutSizeInfo& size = notify.sizeInfo;
    // These sizes repeat the fixed ones set in the constructor and must change with them. The
    // strip and the seek slider give no width, because the table gives them a share or the rest of
    // the row.
    switch (id) {
    case kPlayId: size.minWidth = 28; size.minHeight = 28; return true;
    case kStopId: size.minWidth = 24; size.minHeight = 24; return true;
    case kMuteId: size.minWidth = 19; size.minHeight = 18; return true;
    case kInfoId: size.minHeight = m_info->PreferredHeight(); return true;
    case kSeekId: size.minHeight = 15; return true;
    case kVolumeId: size.minWidth = 100; size.minHeight = 10; return true;
    default: return false;
    }
}

void CMediaCtrlBarWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The places are worked out first and applied second; the other way round the children would
    // get those of the previous size.
    m_winMgr.ComputeLayout(*this);
    m_winMgr.MoveChildWindows(*this);
}

void CMediaCtrlBarWnd::SetMute(bool muted)
{
    // Sets the check and the looks only. Unlike the click handler, this does not call the
    // playback's SetVolume, so a caller that wants the sound to follow has to see to that.
    m_mute->SetCheck(muted);
    Refresh();
}

void CMediaCtrlBarWnd::ToggleMute()
{
    m_mute->ToggleCheck();
    Refresh();
}

bool CMediaCtrlBarWnd::IsMuted() const
{
    return m_mute->GetCheck();
}

void CMediaCtrlBarWnd::SetVolumePos(int volume)
{
    (void)m_volume->SetPos(volume); // outside the range it stays
    Refresh();
}

void CMediaCtrlBarWnd::SetSeekRange(int minimum, int maximum)
{
    // When the slider reports false there is nothing new to show, and the work of Refresh is
    // saved.
    if (!m_seek->SetRange(minimum, maximum))
        return;
    Refresh();
}

void CMediaCtrlBarWnd::SetSeekPos(int position)
{
    if (!m_seek->SetPos(position))
        return;
    Refresh();
}

IMediaPlayerView::SeekSlider CMediaCtrlBarWnd::Seek() const
{
    // A snapshot: position, range, and whether the mouse holds the slider at this moment.
    return {m_seek->GetPos(), m_seek->GetRangeMin(), m_seek->GetRangeMax(), HasMouseCapture(*m_seek)};
}

bool CMediaCtrlBarWnd::IsOperated() const
{
    // Asked by the player's control bar timer, which leaves the bar on screen during a drag.
    return HasMouseCapture(*m_seek) || HasMouseCapture(*m_volume);
}

int CMediaCtrlBarWnd::GetBarHeight() const
{
    // The 24 is what the table puts around the strip's row: 3 above the seek slider, 15 for the
    // slider, 3 below it and 3 at the bottom edge.
    return m_info->PreferredHeight() + 24;
}

void CMediaCtrlBarWnd::Refresh()
{
    // Without a playback both flags are false, so play and stop are disabled and play shows its
    // first face.
    const bool hasGraph = m_playback && m_playback->HasGraph();
    const bool running = m_playback && m_playback->PlayState() == MediaPlayback::Running;
    // The slider stands in for the volume while there is no playback.
    const int volume = m_playback ? m_playback->Volume() : m_volume->GetPos();
    m_play->setEnabled(hasGraph);
    SelectFace(*m_play, running ? 1 : 0);
    m_play->setToolTip(QString::fromStdString(control_bar_texts::PlayTip(running)));
    m_stop->setEnabled(hasGraph);
    m_stop->setToolTip(QString::fromStdString(control_bar_texts::StopTip()));
    // The muted picture is the first face, so the choice runs opposite to that of the play button.
    SelectFace(*m_mute, IsMuted() ? 0 : 1);
    m_mute->setToolTip(QString::fromStdString(control_bar_texts::MuteTip(IsMuted())));
    m_seek->setEnabled(m_playback && m_playback->IsSeekable());
    // The times come from the strip, not from the playback, so they have to be set there before a
    // Refresh can show them.
    m_seek->setToolTip(QString::fromStdString(control_bar_texts::SeekTip(m_info->Times())));
    m_volume->setToolTip(QString::fromStdString(control_bar_texts::VolumeTip(volume, IsMuted())));
    if (m_playback)
        m_info->setToolTip(QString::fromStdString(control_bar_texts::InfoTip(
            m_playback->LocalPath(), std::string(), m_info->Title().toStdString())));
}
