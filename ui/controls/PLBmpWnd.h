#pragma once

#include "platform/image/Bitmap32.h"

#include <QColor>
#include <QImage>
#include <QWidget>

// Shows a private copy of a picture over a solid background, at the top left
// or centred, with an optional sunken edge. A left double click is passed on
// to the parent.
class CPLBmpWnd : public QWidget {
public:
    explicit CPLBmpWnd(const QColor& background, bool centre, QWidget* parent = nullptr);

    virtual void FreeBitmap() { m_bitmap.Clear(); }
    // With both maxima non-zero, first resizes the caller's picture in place
    // to fit them (never larger with noEnlarge), then keeps a copy. False
    // when the resize fails; the copy held is then unchanged. No repaint.
    [[nodiscard]] virtual bool SetBitmap(Bitmap32& picture, unsigned maxWidth, unsigned maxHeight,
                                         bool noEnlarge);
    virtual bool HasBitmap() const { return !m_bitmap.IsEmpty(); }
    virtual void SetSunkenEdge(bool sunken) { m_sunken = sunken; }
    const Bitmap32& GetBitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QColor m_background;
    Bitmap32 m_bitmap;
    bool m_centre;
    bool m_sunken = false;
};

// A picture's pixels seen as a QImage (no copy; the bitmap must outlive it).
QImage ImageOverBitmap(const Bitmap32& bitmap);
