#pragma once

#include "ui/controls/NamedUiEvent.h"
#include "ui/controls/WinMgr.h"

#include <QWidget>

#include <vector>

class CTitleStatic;
class CVadroButton;
class CVadroTreeCtrl;
class QPainter;
class UiTheme;

// A side pane of the main window: a title row with an "add" and a "more"
// button, each of which fires its named UI event, and a tree below, placed
// by the layout table the owner gives. The pane and its title lie on the
// theme's gradient.
class CTitledTreePane : public QWidget {
public:
    // The ids of the title, the two buttons and the tree in the table, and
    // the buttons' skin styles (the album pane has skins of its own).
    struct Ids {
        int title;
        int add;
        int more;
        int tree;
        int addSkin = 1;
        int moreSkin = 1;
    };

    CTitledTreePane(const UiTheme& theme, std::vector<LayoutEntry> table, const Ids& ids, unsigned titleId,
                    const UiEvent<EventArgs<>>& addEvent, const UiEvent<EventArgs<>>& moreEvent,
                    QWidget* parent = nullptr);

    const UiTheme& Theme() const { return m_theme; }

    CTitleStatic& Title() const { return *m_title; }
    CVadroButton& AddButton() const { return *m_add; }
    CVadroButton& MoreButton() const { return *m_more; }
    CVadroTreeCtrl& Tree() const { return *m_tree; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The rectangle, in global coordinates, over which the gradient runs: the
    // pane's own here; the main window's panes give the main pane's, so that
    // one gradient goes on across its columns.
    virtual QRect BackgroundExtent() const;
    // The gradient from theme colour 5 down to colour 6 over `onto`, the part
    // of it that lies there; with a `framed` rectangle (in `onto`'s
    // coordinates) a one-pixel frame of colour 7 round it.
    void PaintBackground(QPainter& painter, const QWidget& onto, const QRect& framed = QRect()) const;

private:
    const UiTheme& m_theme;
    // The table first: the manager links it when it is made.
    std::vector<LayoutEntry> m_table;
    CWinMgr m_winMgr;
    CTitleStatic* m_title;
    CVadroButton* m_add;
    CVadroButton* m_more;
    CVadroTreeCtrl* m_tree;
};
