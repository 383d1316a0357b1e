#pragma once

#include <QWidget>

class CStaticLink;
class UiTheme;

// The media player's sponsor bar (child 59650): under a 3-pixel gap in the
// bar's own colour, an inner band in the sponsor colour that holds the
// sponsor's link, centred, in the link colours of the sponsor bar.
class CMediaSponsorBarWnd : public QWidget {
public:
    CMediaSponsorBarWnd(const UiTheme& theme, QWidget* parent);

    // The link's text, and the address a click on it opens.
    void SetSponsorText(const QString& text);
    void SetSponsorUrl(const QString& url);
    [[nodiscard]] CStaticLink& Link() const { return *m_link; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const UiTheme& m_theme;
    QWidget* m_inner;
    CStaticLink* m_link;
};
