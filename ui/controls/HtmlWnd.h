#pragma once

#include <QTextBrowser>

// An HTML view inside another window. It shows the program's own pages and
// fetches nothing from outside: only resources of the program load. It has
// no context menu and takes no drops; a link to a place on the page moves
// the page there, Enter follows the focused link, and neither Enter nor
// Escape ends the window around it. After each document it tells its parent
// (DocumentComplete).
class CHtmlWnd : public QTextBrowser {
    Q_OBJECT

public:
    explicit CHtmlWnd(QWidget* parent = nullptr);

    // Takes the control id; scroll bars only when asked for.
    [[nodiscard]] bool Create(QWidget* parent, int controlId, bool scrollBars);
    // The page ":/html/<id>.html"; false when the program has none.
    bool LoadFromResource(int htmlId);
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void DocumentComplete();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
