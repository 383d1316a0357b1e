#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

class UiTheme;

// A hyperlink static: its text in the link colours (normal, under the mouse,
// visited), underlined, with a hand cursor. A click runs the click handler,
// or opens the URL (the window text when no URL was set) through the
// program's URL opener, which takes only web and mail addresses.
class CStaticLink : public QLabel {
public:
    using ClickHandler = std::function<void(CStaticLink& link, void* userValue)>;

    explicit CStaticLink(const UiTheme& theme, QWidget* parent = nullptr);

    void SetUrl(const QString& url);
    const QString& GetUrl() const { return m_url; }
    // A handler replaces the opening of the URL.
    void SetClickHandler(ClickHandler handler, void* userValue);
    void SetNormalColor(const QColor& colour);
    void SetHoverColor(const QColor& colour);
    void SetVisitedColor(const QColor& colour);
    bool IsVisited() const { return m_visited; }
    // The colour the text is drawn in now.
    QColor CurrentColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Clicked();
    void UpdateCursor();

    QString m_url;
    ClickHandler m_handler;
    void* m_userValue = nullptr;
    QColor m_normal;
    QColor m_hover;
    QColor m_visitedColour;
    bool m_visited = false;
    bool m_hovering = false;
    bool m_doubleClicking = false;
};
