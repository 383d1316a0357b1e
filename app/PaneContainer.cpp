#include "app/PaneContainer.h"

#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/CollapsibleSizerBar.h"
#include "ui/controls/DlgItem.h"

#include <QMouseEvent>

CPaneContainer::CPaneContainer(CCollapsibleSizerBar* bar) : m_bar(bar) {}

bool CPaneContainer::Create(const QString& title, QWidget* parent, int id)
{
    setParent(parent);
    SetDlgCtrlID(*this, id);
    setWindowTitle(title);
    setCursor(Qt::ArrowCursor);
    show();
    return true;
}

void CPaneContainer::SetPane(QWidget* pane)
{
    m_pane = pane;
    if (m_pane != nullptr)
        m_pane->setGeometry(rect());
}

void CPaneContainer::SetHidden(bool hidden)
{
    m_hidden = hidden;
    // The hand shows where a click opens the side again.
    setCursor(hidden ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_pane != nullptr)
        m_pane->setVisible(!hidden);
    if (m_bar != nullptr) {
        if (hidden)
            m_bar->HideButton();
        else
            m_bar->ShowButton();
    }
    if (QWidget* parent = parentWidget()) {
        (void)RefreshLayout(*parent);
        // A strip needs less room than an open side: the window asks again.
        parent->updateGeometry();
    }
}

void CPaneContainer::Toggle()
{
    SetHidden(!m_hidden);
}

void CPaneContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pane != nullptr)
        m_pane->setGeometry(rect());
}

void CPaneContainer::mousePressEvent(QMouseEvent* event)
{
    // A press that a control of the pane leaves alone (a header's link, a
    // title) travels up to here: only one on the strip opens the side.
    const bool onPane = m_pane != nullptr && m_pane->isVisible() &&
                        m_pane->geometry().contains(event->position().toPoint());
    if (!onPane && m_bar != nullptr && m_bar->parentWidget() != nullptr) {
        (void)m_bar->Toggle(true);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
