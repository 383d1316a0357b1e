#pragma once

#include "ui/controls/WinMgrClient.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class UiTheme;

// One tab: its label, the owner's value and where it was last laid out.
struct BitmapTabItem {
    QString label;
    std::uint32_t value = 0;
    QRect rectangle;
};

// A one-row strip of equal tabs drawn from two pictures (selected and not),
// centred in the control, each labelled in its middle. A click selects a
// tab and reports it at once through TabClicked.
class CBitmapTabCtrl : public QWidget, public IWinMgrClient {
    Q_OBJECT

public:
    explicit CBitmapTabCtrl(const UiTheme& theme, QWidget* parent = nullptr);

    // Inserts before position, or appends for a negative or too large one.
    void AddTab(const QString& label, std::uint32_t value, int position = -1);
    // The selected index is kept, so the tab at that place is selected again.
    void RemoveAllTabs();
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    // Selects the tab and notifies as a click does; a bad index is ignored.
    void SelectTab(int index);
    int GetSelectedIndex() const { return m_selected; }
    // Takes effect at the next paint.
    void SetBackgroundColor(const QColor& colour) { m_background = colour; }
    QSize GetTabSize() const { return {m_tabWidth, m_tabHeight}; }
    const std::vector<BitmapTabItem>& GetTabs() const { return m_tabs; }

    bool OnWinMgr(int id, LayoutNotify& notify) override;

signals:
    // The selection has changed already when this arrives.
    void TabClicked(int index, std::uint32_t value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click selects nothing anew.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void LayoutTabs();
    void Select(int index);

    const UiTheme& m_theme;
    std::vector<BitmapTabItem> m_tabs;
    QPixmap m_normal;
    QPixmap m_selectedBitmap;
    int m_selected = 0;
    int m_tabWidth = 0;
    int m_tabHeight = 0;
    QColor m_background;
};
