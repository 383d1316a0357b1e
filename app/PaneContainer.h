#pragma once

#include <QPointer>
#include <QWidget>

class CCollapsibleSizerBar;

// The holder of a side pane of the main pane, next to the splitter bar of
// its side. Hidden, the pane and the bar's button are hidden and the
// container shows as a narrow strip; a click on the strip opens it again.
class CPaneContainer : public QWidget {
public:
    // The bar is not owned.
    explicit CPaneContainer(CCollapsibleSizerBar* bar);

    // A visible child of the parent with the title as its window text.
    [[nodiscard]] bool Create(const QString& title, QWidget* parent, int id);
    // The pane fills the container; not owned.
    void SetPane(QWidget* pane);
    QWidget* Pane() const { return m_pane; }
    bool IsHidden() const { return m_hidden; }
    // Hides or shows the pane and the bar's button, then lays the parent out.
    void SetHidden(bool hidden);
    void Toggle();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Only the collapsed strip is left uncovered by the pane.
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_hidden = false;
    QPointer<QWidget> m_pane;
    CCollapsibleSizerBar* m_bar;
};
