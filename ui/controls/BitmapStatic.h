#pragma once

#include <QLabel>
#include <QPixmap>

// A static that shows one of two bitmaps.
class CBitmapStatic : public QLabel {
public:
    // Resource ids; 0 for none. Shows bitmap A.
    CBitmapStatic(int bitmapA, int bitmapB, QWidget* parent = nullptr);

    // 0 shows bitmap A, 1 bitmap B; any other value changes nothing.
    void SetState(int state);

private:
    QPixmap m_a;
    QPixmap m_b;
};
