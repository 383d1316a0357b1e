/*
 * Loads both pictures from the Qt resources at construction, so a change of state just swaps
 * pixmaps; id 0 gives a null pixmap.
 */
#include "ui/controls/BitmapStatic.h"

namespace {

QPixmap LoadBitmap(int id)
{
    return id != 0 ? QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(id)) : QPixmap();
}

} // namespace

CBitmapStatic::CBitmapStatic(int bitmapA, int bitmapB, QWidget* parent)
    : QLabel(parent), m_a(LoadBitmap(bitmapA)), m_b(LoadBitmap(bitmapB))
{
    setPixmap(m_a);
}

void CBitmapStatic::SetState(int state)
{
    if (state == 0)
        setPixmap(m_a);
    else if (state == 1)
        setPixmap(m_b);
}
