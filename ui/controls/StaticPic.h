#pragma once

#include <QWidget>

class UiTheme;

class QImage;

// A picture static: shows a picture scaled down to fit and centred (callers
// hand it pictures already turned as their files are stored). The owner
// keeps the picture alive while it is shown; setting it does not repaint.
class CStaticPic : public QWidget {
    Q_OBJECT

public:
    explicit CStaticPic(const UiTheme& theme, QWidget* parent = nullptr);

    void SetPicture(const QImage* picture) { m_picture = picture; }
    const QImage* GetPicture() const { return m_picture; }

signals:
    // The owner's notifications (right click, double click), sent at once.
    void PictureRightClicked(const QImage* picture);
    void PictureDoubleClicked(const QImage* picture);

protected:
    // The theme's dialog colour.
    virtual void DrawBackground(QPainter& painter);
    virtual void DrawItem(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    const UiTheme& m_theme;

private:
    const QImage* m_picture = nullptr;
};

// A picture static clipped to a rounded rectangle, framed when asked.
class CRoundPicture : public CStaticPic {
public:
    // Outside its rounded corners the parent's background shows.
    explicit CRoundPicture(const UiTheme& theme, QWidget* parent = nullptr);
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
