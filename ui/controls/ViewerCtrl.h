#pragma once

#include "platform/image/Bitmap32.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class UiTheme;

class CFileInfoPanel;

// Deletes the viewer's picture only when the viewer owns it.
struct ViewerBitmapRelease {
    bool owns = false;
    void operator()(const Bitmap32* bitmap) const
    {
        if (owns)
            delete bitmap;
    }
};

// Shows one picture at a zoom in thousandths (1000 one picture pixel per
// screen pixel), dragged with the mouse when larger than the window; without
// a picture, a one-line message or a file information panel. Smooth drawing
// enlarges by linear interpolation in 8.8 fixed point and reduces by
// power-of-two averages, resampling only the pixels being painted.
class CViewerCtrl : public QWidget {
    Q_OBJECT

public:
    // Pop-up (full-screen) mode only changes colours and the frame.
    explicit CViewerCtrl(const UiTheme& theme, bool popup, QWidget* parent = nullptr);
    ~CViewerCtrl() override;

    // An owned picture is deleted when replaced; fit zooms to the window.
    virtual void SetBitmap(const Bitmap32* bitmap, bool own, bool fit);
    const Bitmap32* GetBitmap() const { return m_bitmap.get(); }
    void SetOwnsBitmap(bool own) { m_bitmap.get_deleter().owns = own; }
    bool OwnsBitmap() const { return m_bitmap.get_deleter().owns; }

    // -1 fits the window. The point under the window's centre stays put.
    // The zoom is never below 1, even without a picture to fit.
    void SetZoom(int zoom);
    int GetZoom() const { return m_zoom; }
    // 0 without a picture.
    int GetFitZoom(bool allowEnlarging) const;
    void SetSmooth(bool smooth);
    void SetMessageText(const QString& text) { m_message = text; }
    void Refresh() { update(); }
    // Only the picture's first rows are painted while it is still being
    // decoded into (-1: every row); redraws.
    void RedrawRows(int rows);
    int GetPaintedRows() const { return m_rows; }
    // Marks the picture final: nothing more will be written into it.
    void SetFinal(bool final) { m_final = final; }
    bool IsFinal() const { return m_final; }
    void ShowFileInfo(const std::string& name, const std::string& description, std::int64_t size,
                      std::uint32_t durationMs, std::uint32_t bitRate, Bitmap32* picture);
    void HideFileInfo();
    bool IsScrollable() const;
    QPoint GetScroll() const { return m_scroll; }
    // The picture's rectangle in client coordinates.
    QRect GetPictureRect() const;
    CFileInfoPanel& GetInfoPanel() const { return *m_info; }

signals:
    void DoubleClicked();
    // A right click: the owner takes it as "OK" (the full-screen view closes).
    void OkRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool Reclamp();
    void Pan(int dx, int dy);
    void UpdateCursor();
    // Paints the part of the picture inside the visible rectangle; answers
    // the rectangle it covered.
    QRect PaintPicture(QPainter& painter, const QRect& visible);
    QColor Background() const;
    QColor TextColour() const;

    const UiTheme& m_theme;
    bool m_popup;
    std::unique_ptr<const Bitmap32, ViewerBitmapRelease> m_bitmap;
    int m_zoom = 1000;
    int m_rows = -1;
    bool m_final = true;
    bool m_smooth = false;
    QPoint m_scroll;
    bool m_dragging = false;
    QPoint m_lastPoint;
    QString m_message;
    CFileInfoPanel* m_info;
    // The last smooth paint's pixels, kept so that the next paint of the
    // same size writes into them instead of new memory.
    QImage m_resampled;
};

// The resampling of smooth drawing, on 32-bit pixels (B, G, R, A rows).
// Enlarges source (x, y, w, h) to outWidth x outHeight.
Bitmap32 EnlargeLinear(const Bitmap32& source, const QRect& part, int outWidth, int outHeight);
// Reduces source part to outWidth x outHeight; up to zoom 500 each output
// pixel averages the first power-of-two pixels of its span.
Bitmap32 ReduceAverage(const Bitmap32& source, const QRect& part, int outWidth, int outHeight, int zoom);
