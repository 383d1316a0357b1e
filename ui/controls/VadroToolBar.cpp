/*
 * Builds an icon tool bar from a table of button definitions and passes its clicks to an owner.
 * The constructor stores its arguments and colours the background; Create then loads the three
 * picture strips, cuts each button's images from them and connects the actions. Each button's
 * action carries its command number as data, which EnableButton and the tool-tip filter read back.
 * The owner is held by a bare pointer, so it must outlive the bar's use of it.
 */
#include "ui/controls/VadroToolBar.h"

#include <QAction>
#include <QBitmap>
#include <QEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QLayout>
#include <QPixmap>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <array>

namespace {

// One image of a strip with the mask colour transparent. A strip that did
// not load leaves its buttons without a picture in that state (rather than
// one made from another state's).
QPixmap StripImage(const QPixmap& strip, int index, QSize size)
{
    // An image must lie wholly within the strip: with 16-pixel images in a 64-pixel strip, index 3
    // ends at 64 and is cut out, while index 4 would end at 80 and gives a transparent picture.
    if (strip.isNull() || index < 0 || (index + 1) * size.width() > strip.width()) {
        QPixmap none(size);
        none.fill(Qt::transparent);
        return none;
    }
    return strip.copy(index * size.width(), 0, size.width(), size.height());
}

QPixmap LoadStrip(int id, const QColor& mask)
{
    QPixmap strip(QStringLiteral(":/bitmaps/%1.png").arg(id));
    if (!strip.isNull())
        strip.setMask(strip.createMaskFromColor(mask, Qt::MaskInColor));
    return strip;
}

} // namespace

// Keeps the address of the button list, not a copy, so the list must live until Create has read
// it.
CVadroToolBar::CVadroToolBar(const std::vector<ToolBarButtonDef>& buttons, int normalId, int hotId, int disabledId,
                             int imageWidth, int imageHeight, const QColor& background, const QColor& mask,
                             IToolBarOwner* owner, QWidget* parent)
    : QWidget(parent),
      m_buttons(&buttons),
      m_normalId(normalId),
      m_hotId(hotId),
      m_disabledId(disabledId),
      m_imageSize(imageWidth, imageHeight),
      m_mask(mask),
      m_owner(owner)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
}

bool CVadroToolBar::Create(const QRect& rect, bool popup, QWidget* parent)
{
    setParent(parent, popup ? Qt::Window | Qt::FramelessWindowHint : Qt::Widget);
    setGeometry(rect);
    hide();

    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(m_imageSize);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);

    const std::array<QPixmap, 3> strips = {LoadStrip(m_normalId, m_mask), LoadStrip(m_hotId, m_mask),
                                           LoadStrip(m_disabledId, m_mask)};
    // The definitions are read once: later changes to them do nothing.
    for (const ToolBarButtonDef& def : *m_buttons) {
        if (def.command == -1) {
            m_toolBar->addSeparator();
            continue;
        }
        QIcon icon;
        icon.addPixmap(StripImage(strips[0], def.image, m_imageSize), QIcon::Normal);
        icon.addPixmap(StripImage(strips[1], def.image, m_imageSize), QIcon::Active);
        icon.addPixmap(StripImage(strips[2], def.image, m_imageSize), QIcon::Disabled);
        QAction* action = m_toolBar->addAction(icon, QString());
        action->setData(def.command);
        const int command = def.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_owner != nullptr)
                m_owner->OnToolBarCommand(command);
        });
    }
    return true;
}

void CVadroToolBar::EnableButton(int command, bool enable)
{
    if (m_toolBar == nullptr)
        return;
    // Separators are skipped because they carry no command: their empty data reads as 0 and would
    // match a button whose command is 0. Every button sharing the command is changed.
    for (QAction* action : m_toolBar->actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            action->setEnabled(enable);
}

bool CVadroToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_toolBar && event->type() == QEvent::ToolTip && m_owner != nullptr) {
        // The owner names each button when its tip is due.
        auto* help = static_cast<QHelpEvent*>(event);
        // A gap or a separator shows no tip, yet the event still ends here; without an owner it
        // goes on to the base class.
        if (QAction* action = m_toolBar->actionAt(help->pos()); action != nullptr && !action->isSeparator())
            QToolTip::showText(help->globalPos(), m_owner->GetToolTipText(action->data().toInt()), m_toolBar);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
