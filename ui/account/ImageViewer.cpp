/*
 * Holds a collection, an item id and a message, but paints only the message, centred on one line.
 * The setters call update, so a change shows at the next paint.
 */
#include "ui/account/ImageViewer.h"

#include <QPainter>

CImageViewer::CImageViewer(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void CImageViewer::SetCollection(CBaseCollection* collection, int itemId)
{
    m_collection = collection;
    m_itemId = itemId;
    // A message does not outlive a change of item; ShowMessage has to come after this call.
    m_message.clear();
    update();
}

void CImageViewer::Stop()
{
    m_collection = nullptr;
    m_itemId = -1;
    m_message.clear();
    update();
}

void CImageViewer::ShowMessage(const std::string& text)
{
    m_message = text;
    update();
}

void CImageViewer::ResetToolBar() {}

bool CImageViewer::HandleKey(int /*virtualKey*/)
{
    return false;
}

void CImageViewer::ToggleFullScreen() {}

void CImageViewer::paintEvent(QPaintEvent* /*event*/)
{
    if (m_message.empty())
        return;
    QPainter dc(this);
    dc.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(m_message));
}
