/*
 * Stateless helpers for cursors, icons, layout and menus. They report a missing icon or menu item
 * through the return value: a null icon, 0 or -1.
 */
#include "ui/controls/DrawingHelpers.h"

#include "ui/controls/MaskedPixmap.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QWidget>

QCursor LoadHandCursor()
{
    return QCursor(Qt::PointingHandCursor);
}

QIcon LoadIconSized(int iconId, int size)
{
    // Keyed before it is scaled: the smoothing then blends the edges with
    // transparency, not with the key colour.
    const QPixmap pixmap = LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(iconId));
    if (pixmap.isNull())
        return QIcon();
    if (pixmap.size() == QSize(size, size))
        return QIcon(pixmap);
    // The aspect ratio is ignored so that the result has exactly the size asked for: 32 x 16 art
    // at size 16 is squeezed to 16 x 16.
    return QIcon(pixmap.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

int GetIconSize(const QIcon& icon, QSize& size)
{
    // On a 0 answer the caller's size is left untouched.
    if (icon.isNull())
        return 0;
    QSize largest;
    for (const QSize& available : icon.availableSizes()) {
        if (available.width() * available.height() > largest.width() * largest.height())
            largest = available;
    }
    if (!largest.isValid())
        return 0;
    size = largest;
    return 1;
}

int RefreshLayout(QWidget& window)
{
    // Resizing a widget to the size it already has sends no event, so one is made by hand.
    // sendEvent delivers it at once: the handler has run when this returns.
    QResizeEvent event(window.size(), window.size());
    return QCoreApplication::sendEvent(&window, &event) ? 1 : 0;
}

int FindMenuItemPosition(const QMenu& menu, int commandId)
{
    const QList<QAction*> actions = menu.actions();
    for (int i = 0; i < actions.size(); ++i) {
        bool isInt = false;
        const int id = actions[i]->data().toInt(&isInt);
        // An action without data also converts to 0; isInt keeps it from matching command 0.
        if (isInt && id == commandId)
            return i;
    }
    return -1;
}
