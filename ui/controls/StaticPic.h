#pragma once

#include <QWidget>

class CLiveImageObject;
class QImage;

// A picture static: shows a picture, or a live image (its JPEG bytes decoded
// only while it paints), scaled down to fit and centred, turned by the
// rotation the database holds for its file. The owner keeps the picture and
// the image alive while they are shown; setting them does not repaint.
class CStaticPic : public QWidget {
    Q_OBJECT

public:
    explicit CStaticPic(QWidget* parent = nullptr);

    void SetPicture(const QImage* picture) { m_picture = picture; }
    const QImage* GetPicture() const { return m_picture; }
    void SetImage(CLiveImageObject* image) { m_image = image; }
    CLiveImageObject* GetImage() const { return m_image; }
    // The rotation of the image's file from the database; 0 without one.
    void LoadRotationForImage(CLiveImageObject* image);
    int GetRotation() const { return m_rotation; }

signals:
    // The owner's notifications (right click, double click), sent at once.
    void PictureRightClicked(const QImage* picture, CLiveImageObject* image);
    void PictureDoubleClicked(const QImage* picture, CLiveImageObject* image);

protected:
    // The theme's dialog colour.
    virtual void DrawBackground(QPainter& painter);
    virtual void DrawItem(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const QImage* m_picture = nullptr;
    CLiveImageObject* m_image = nullptr;
    int m_rotation = 0;
};

// A picture static clipped to a rounded rectangle, framed when asked.
class CRoundPicture : public CStaticPic {
public:
    using CStaticPic::CStaticPic;
    void SetFramed(bool framed) { m_framed = framed; }

protected:
    void DrawItem(QPainter& painter) override;

private:
    bool m_framed = false;
};

// A rounded frame: a one-pixel dark border round a light interior; the
// picture itself is drawn by derived classes.
class CRoundedFrame : public CStaticPic {
public:
    using CStaticPic::CStaticPic;

protected:
    void DrawBackground(QPainter& painter) override;
    void DrawItem(QPainter& painter) override;
    void DrawFrame(QPainter& painter);
};
