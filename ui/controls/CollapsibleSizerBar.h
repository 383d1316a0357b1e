#pragma once

#include "ui/controls/SizerBar.h"

class CCursorButton;
class UiTheme;
struct LayoutSizeInfo;

// A splitter bar that also collapses the pane beside it to a narrow strip and
// expands it again: by its button in the middle or a double click. Expanded,
// the pane can be dragged within its expanded range.
class CCollapsibleSizerBar : public CSizerBar {
public:
    static constexpr int kButtonId = 25025;

    CCollapsibleSizerBar(const UiTheme& theme, CWinMgr* manager, int extraWidth, int collapsedWidth,
                         int expandedMinimum, int expandedMaximum);

    [[nodiscard]] bool Create(QWidget* parent, int id);
    bool IsCollapsed() const { return m_minimum == m_collapsedWidth; }
    // Switches the state and lays the parent out again; with notify the
    // parent hears of it (the answer is returned), else 0.
    int Toggle(bool notify);
    void Collapse();
    // The toggle's result when it was collapsed, else the current minimum.
    int Expand();
    // The pane's size answer: collapsed width or its present width, within
    // the current minimum and maximum.
    void FillSizeInfo(LayoutSizeInfo& info, const QRect& paneRect) const;
    void ShowButton();
    void HideButton();
    // In screen coordinates; empty while the button is hidden.
    QRect GetButtonRect() const;
    CCursorButton* Button() const { return m_button; }

protected:
    // A one-pixel line at the middle of the bar.
    void DrawTracker(QPainter& painter, const QRect& rect) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const UiTheme& m_theme;
    int m_extraWidth;
    int m_collapsedWidth;
    int m_expandedMinimum;
    int m_expandedMaximum;
    int m_minimum;
    int m_maximum;
    CWinMgr* m_winMgr;
    CCursorButton* m_button = nullptr;
};
