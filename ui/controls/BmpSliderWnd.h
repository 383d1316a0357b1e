#pragma once

#include "ui/controls/PLBmpWnd.h"

#include <array>
#include <climits>

class UiTheme;

// A horizontal slider drawn from pictures: left cap, filled and empty track
// and right cap, with a thumb on top. Left of the position the track is
// filled. Drags are reported as they happen and at the release.
class CBmpSliderWnd : public CPLBmpWnd {
    Q_OBJECT

public:
    // The pieces in the order they are given.
    enum Piece {
        ThumbNormal, ThumbDragging, LeftCapEmpty, LeftCapFilled, TrackEmpty, TrackFilled, RightCapEmpty,
        RightCapFull, kPieceCount
    };

    explicit CBmpSliderWnd(const UiTheme& theme, const QColor& background, QWidget* parent = nullptr);

    // Loads the eight pieces from the art by id, the majority corner colour
    // made transparent; false at the first missing one.
    [[nodiscard]] bool LoadImages(int thumbHeight, int trackInset, const std::array<int, kPieceCount>& bitmapIds);
    // The same from pictures in hand: the thumb is scaled to thumbHeight, the
    // track pieces to thumbHeight - 2 x trackInset, keeping their shapes.
    [[nodiscard]] bool SetImages(int thumbHeight, int trackInset, std::array<Bitmap32, kPieceCount> pieces);
    // False unless minimum < maximum.
    [[nodiscard]] bool SetRange(int minimum, int maximum);
    // False outside the range.
    [[nodiscard]] bool SetPos(int position);
    int GetPos() const { return m_position; }
    int GetRangeMin() const { return m_minimum; }
    int GetRangeMax() const { return m_maximum; }
    void ColorizeThumb(const QColor& colour);
    void ColorizeEmptyTrack(const QColor& colour);
    void ColorizeEmptyRightCap(const QColor& colour);
    // The filled length of the last rendering; -1 before the first.
    int GetFilledLength() const { return m_lastFilled; }

signals:
    // During a drag, with the whole new position.
    void ThumbTrack(int position);
    // At every release.
    void EndScroll();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Render();
    void TrackTo(int x);
    const Bitmap32& PieceFor(Piece piece) const;

    const UiTheme& m_theme;
    std::array<Bitmap32, kPieceCount> m_pieces;
    std::array<Bitmap32, kPieceCount> m_disabled;
    bool m_loaded = false;
    QColor m_background;
    int m_inset = 0;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_position = INT_MAX;
    int m_lastEnabled = 0;
    int m_lastFilled = -1;
    int m_lastWidth = -1;
    int m_lastHeight = -1;
};

// Whether the window holds the mouse capture: it takes every mouse event
// until it lets go (a slider while its thumb is dragged).
bool HasMouseCapture(const QWidget& window);
