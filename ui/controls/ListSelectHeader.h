#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>

class CListSelectBox;

// The bar above a selection list: its caption at the left and the "New" and
// "Delete" buttons at the right, acting on the list the owner sets.
class CListSelectHeader : public QWidget {
public:
    enum Button { New = 0, Delete = 1, None = 2 };

    explicit CListSelectHeader(const QString& caption, QWidget* parent = nullptr);

    void SetListBox(CListSelectBox* list) { m_list = list; }
    QRect GetButtonRect(int button) const { return m_buttons[static_cast<std::size_t>(button)]; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int ButtonAt(const QPoint& p) const;

    CListSelectBox* m_list = nullptr;
    int m_hot = None;
    bool m_pressed = false;
    std::array<QRect, 2> m_buttons;
    QPixmap m_picture;
};
