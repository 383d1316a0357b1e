/*
 * Measures and paints the menus and menu bars that CMenuXP has prepared, and leaves everything
 * else to Fusion. Properties set on the widget decide which path a call takes, and the sizes come
 * from item data stored on the actions, so preparation has to come before measuring. A framed
 * pop-up is painted in two passes, first the panel with its shadow, then the border. Painting a
 * pressed bar item records its screen rectangle in CMenuXP, which the border pass reads to join
 * the pop-up to the item.
 */
#include "ui/controls/menus/MenuXPStyle.h"

#include "ui/controls/PainterGuards.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/menus/MenuShadow.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/controls/menus/ShadeColor.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cstdlib>

namespace {

// The same string as in MenuXP.cpp, where PrepareMenu sets the property; if the two differ,
// pop-ups lose their frame and shadow.
constexpr char kFramed[] = "tulkMenuXPFramed";
// The strip and text layout of a pop-up item.
constexpr int kTextLeft = 30;
constexpr int kPlainStrip = 22;
constexpr int kBarItemPadding = 4;

bool IsPrepared(const QWidget* widget)
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    return menu != nullptr && CMenuXP::IsOwnerDrawn(*menu);
}

bool IsPreparedBar(const QWidget* widget)
{
    return qobject_cast<const QMenuBar*>(widget) != nullptr && widget->property("tulkMenuXP").toBool();
}

bool IsFramed(const QWidget* widget)
{
    return widget != nullptr && widget->property(kFramed).toBool();
}

struct Colours {
    QColor hl;
    QColor face;
    QColor menuText;
    QColor darkShadow;
    QColor buttonShadow;
    QColor strip;
    QColor background;
};

// The palette colours follow the option's current colour group except buttonShadow, which is
// pinned to the Normal group so that it stays the same in disabled or inactive options.
Colours ColoursOf(const QPalette& palette, const UiTheme& theme)
{
    return {palette.color(QPalette::Highlight),
            palette.color(QPalette::Button),
            palette.color(QPalette::Text),
            palette.color(QPalette::Shadow),
            palette.color(QPalette::Normal, QPalette::Dark),
            theme.GetColor(64),
            theme.GetColor(65)};
}

// Bands of one colour each from `from` to `to`, as many as the largest
// component difference, the rest in `to`.
void FillGradient(QPainter& painter, const QColor& from, const QColor& to, const QRect& rect)
{
    if (from == to) {
        painter.fillRect(rect, from);
        return;
    }
    // One band per step of the component that changes most, so neighbouring bands differ by at
    // most one in each component.
    const int n = std::max({std::abs(to.red() - from.red()), std::abs(to.green() - from.green()),
                            std::abs(to.blue() - from.blue())});
    const int w = rect.width();
    int end = rect.left();
    for (int t = 0; t < n; ++t) {
        // Multiplying before dividing makes the bands meet without gaps: 30 pixels in 4 bands have
        // edges at 0, 7, 15, 22 and 30. With more bands than pixels some are empty and are
        // skipped.
        const int left = rect.left() + t * w / n;
        const int right = rect.left() + (t + 1) * w / n;
        if (right > left) {
            painter.fillRect(QRect(left, rect.top(), right - left, rect.height()),
                             QColor(from.red() + t * (to.red() - from.red()) / n,
                                    from.green() + t * (to.green() - from.green()) / n,
                                    from.blue() + t * (to.blue() - from.blue()) / n));
        }
        end = right;
    }
    // The last band ends at n * w / n = w, so this fills only when n is 0: colours alike in red,
    // green and blue that differ otherwise, as in alpha.
    if (end < rect.left() + w)
        painter.fillRect(QRect(end, rect.top(), rect.left() + w - end, rect.height()), to);
}

// An outline covering exactly the rectangle's edge pixels.
void Frame(QPainter& painter, const QRect& rect, const QColor& colour)
{
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), colour);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), colour);
}

void DrawPressedBarItem(QPainter& painter, const QRect& r, const Colours& c)
{
    const QRect item(r.left(), r.top(), r.width() - 4, r.height());
    painter.fillRect(item, ShadeColor(c.face, 20, 0));
    Frame(painter, item, c.darkShadow);
    const QRect band(r.right() - 3, r.top(), 4, r.height());
    painter.fillRect(band, c.face);
    // The soft shadow right of the item: each pixel darkened from the face colour.
    for (int d = 0; d < 4; ++d) {
        // d counts from the outer column inwards. The columns start 6, 5, 4 and 4 rows below the
        // top, and k rises to d at most, so the factor goes from 93 in the outermost column to 78
        // beside the item. The first rows are held lighter to round the corner: for d = 3 they run
        // 93, 88, 83, then 78.
        const int x = r.right() - d;
        for (int y = r.top() + 4 + std::max(2 - d, 0); y <= r.bottom(); ++y) {
            const int j = y - (r.top() + 4);
            int k = d;
            if (j == 0)
                k = 0;
            else if (j == 1)
                k = d >= 2 ? 1 : 0;
            else if (j == 2 && d >= 2)
                k = 2;
            const int factor = 93 - 5 * k;
            painter.fillRect(QRect(x, y, 1, 1), QColor(c.face.red() * factor / 100, c.face.green() * factor / 100,
                                                       c.face.blue() * factor / 100));
        }
    }
}

} // namespace

CMenuXPStyle::CMenuXPStyle(const UiTheme& theme)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_theme(theme)
{
}

CMenuXPStyle* CMenuXPStyle::Instance()
{
    // One style serves the menus of every window from the first one prepared,
    // so it takes the process's theme. The application owns it: a style that
    // went with an application is made again for the next one.
    static QPointer<CMenuXPStyle> style;
    // The pointer clears itself when the application deletes the style. QWidget::setStyle takes no
    // ownership, so without the parent nothing would delete it.
    if (style.isNull()) {
        style = new CMenuXPStyle(GetUiTheme());
        style->setParent(qApp);
    }
    return style;
}

int CMenuXPStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (IsPrepared(widget)) {
        switch (metric) {
        case PM_MenuPanelWidth:
            // Three pixels for the three one-pixel outlines that drawPrimitive draws around a
            // framed pop-up.
            return IsFramed(widget) ? 3 : QProxyStyle::pixelMetric(metric, option, widget);
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 0;
        case PM_SmallIconSize:
            return 16;
        default:
            break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int CMenuXPStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    // Pop-ups draw their own frame and shadow: no system drop shadow.
    if (hint == SH_Menu_Mask && IsFramed(widget))
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize CMenuXPStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuItem && item != nullptr && IsPrepared(widget)) {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
        // The option does not say which action it belongs to, so the loop keeps the last data of
        // each kind. That is enough because PrepareMenu stores one value on all items and another
        // on all separators. A label of 100, a shortcut of 40 and a height of 20 give 100 + 40 +
        // 42 = 182 by 20.
        std::uint32_t itemData = 0;
        std::uint32_t separatorData = 0;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                separatorData = CMenuXP::ItemData(*action);
            else
                itemData = CMenuXP::ItemData(*action);
        }
        const QSize measured = CMenuXP::OnMeasureItem(itemData);
        return QSize(measured.width(), separator ? static_cast<int>(separatorData & 0xFF) : measured.height());
    }
    if (type == CT_MenuBarItem && item != nullptr && IsPreparedBar(widget)) {
        // Bar items are found by their text; two with the same text have the same measured width,
        // so the first match serves both. A 40-pixel label gives 40 + 4 from its data, whose
        // height bits are 0, and 2 * 4 of padding: 52. Only the height is Fusion's.
        for (const QAction* action : static_cast<const QMenuBar*>(widget)->actions()) {
            // The measured width and the bar's own spacing around it, so that
            // the label keeps clear of the pressed item's frame.
            if (action->text() == item->text)
                return QSize(CMenuXP::OnMeasureItem(CMenuXP::ItemData(*action)).width() + 2 * kBarItemPadding,
                             QProxyStyle::sizeFromContents(type, option, size, widget).height());
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CMenuXPStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (item == nullptr)
        return QProxyStyle::drawControl(element, option, painter, widget);
    const Colours c = ColoursOf(option->palette, m_theme);
    if (element == CE_MenuBarEmptyArea && IsPreparedBar(widget)) {
        painter->fillRect(option->rect, c.face);
        return;
    }
    const QRect r = option->rect;
    const bool selected = (option->state & State_Selected) != 0;
    const bool enabled = (option->state & State_Enabled) != 0;

    if (element == CE_MenuBarItem && IsPreparedBar(widget)) {
        painter->save();
        // A pressed item can be selected as well, so the sunken state is tested first. The
        // rectangle recorded here is the one the pop-up's frame joins.
        if ((option->state & State_Sunken) != 0) {
            DrawPressedBarItem(*painter, r, c);
            CMenuXP::SetPressedBarItem(*widget, r);
        } else if (selected) {
            // The last 4 columns stay in the face colour, which wipes a shadow left by the pressed
            // state and keeps the item's width the same.
            painter->fillRect(QRect(r.left(), r.top(), r.width() - 4, r.height()), ShadeColor(c.hl, 70, -57));
            Frame(*painter, QRect(r.left(), r.top(), r.width() - 4, r.height()), c.hl);
            painter->fillRect(QRect(r.right() - 3, r.top(), 4, r.height()), c.face);
        } else {
            painter->fillRect(r, c.face);
        }
        painter->setFont(m_theme.GetFont(0));
        // Greyed items, and every item of a window that is not the active one,
        // write in the button shadow. The bar's own options never carry the
        // active state: the window says it.
        const bool inactive = !enabled || !widget->isActiveWindow();
        painter->setPen(inactive ? c.buttonShadow : c.menuText);
        painter->drawText(r.adjusted(0, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                          item->text);
        painter->restore();
        return;
    }
    if (element != CE_MenuItem || !IsPrepared(widget))
        return QProxyStyle::drawControl(element, option, painter, widget);

    painter->save();
    // Background: the highlight, or the icon strip and the menu colour; no
    // gradients on displays of 8 bits or fewer, or when the profile says so.
    const CMenuXP::Profile& profile = CMenuXP::GetProfile();
    const bool gradient = profile.showGradient && painter->device()->depth() > 8;
    if (selected) {
        if (gradient && profile.showGradientOnSelection)
            FillGradient(*painter, enabled ? c.strip : ShadeColor(c.face, 73, 0), c.background, r);
        else
            painter->fillRect(r, enabled ? ShadeColor(c.hl, 70, -57) : ShadeColor(c.face, 73, 0));
        Frame(*painter, r, c.hl);
    } else if (gradient) {
        const QRect strip(r.left(), r.top(), profile.gradientWidth, r.height());
        FillGradient(*painter, c.strip, c.background, strip);
        painter->fillRect(QRect(strip.right() + 1, r.top(), r.right() - strip.right(), r.height()), c.background);
    } else {
        const QRect strip(r.left(), r.top(), kPlainStrip, r.height());
        painter->fillRect(strip, ShadeColor(c.face, 20, 0));
        painter->fillRect(QRect(strip.right() + 1, r.top(), r.right() - strip.right(), r.height()),
                          ShadeColor(c.face, 75, 0));
    }

    // The background is already painted, so a separator continues the icon strip. The line starts
    // at the text column and stops one pixel short of the right edge.
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(QRect(r.left() + kTextLeft, r.top() + r.height() / 2, r.width() - kTextLeft - 1, 1),
                          ShadeColor(c.face, -18, 0));
        painter->restore();
        return;
    }

    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    // Without gradients a selected row is filled with the same shade as an unselected check box,
    // so the box takes another shade there to stand out.
    const QColor checkFill = !enabled ? ShadeColor(c.face, 73, 0)
                                      : (selected ? ShadeColor(c.hl, 50, -50) : ShadeColor(c.hl, 70, -57));
    if (checked) {
        // The two-point QRect includes both corners: the box is 19 pixels wide, from 1 to 19, and
        // holds an icon drawn from 3 to 18.
        const QRect box(QPoint(r.left() + 1, r.top() + 1), QPoint(r.left() + 19, r.bottom() - 1));
        painter->fillRect(box, checkFill);
        Frame(*painter, box, c.hl);
    }
    if (!item->icon.isNull()) {
        const QPoint origin = r.topLeft();
        const QPixmap pixmap = item->icon.pixmap(16, 16);
        if (!pixmap.isNull() && (!enabled || (selected && !checked))) {
            // A one-colour copy: the shadow of a selected image, or a disabled image.
            QImage mono(pixmap.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, and SourceIn keeps the destination's alpha, so
            // the image has to start transparent for the tint to take the icon's shape.
            mono.fill(Qt::transparent);
            QPainter tint(&mono);
            tint.drawPixmap(0, 0, pixmap);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(mono.rect(), enabled ? ShadeColor(c.hl, 50, -66) : ShadeColor(c.face, -27, 0));
            tint.end();
            painter->drawImage(origin + (enabled ? QPoint(4, 4) : QPoint(3, 3)), mono);
        }
        // A selected, unchecked image is raised: it moves from (3, 3) to (2, 2) over its shadow at
        // (4, 4). A disabled item shows only the one-colour copy.
        if (enabled)
            painter->drawPixmap(origin + (selected && !checked ? QPoint(2, 2) : QPoint(3, 3)), pixmap);
    } else if (checked) {
        const int cx = r.left() + 5 + (20 - 5) / 2;
        const int cy = r.top() + r.height() / 2;
        if (item->checkType == QStyleOptionMenuItem::Exclusive) {
            const QColor dot = enabled ? c.menuText : ShadeColor(c.face, -27, 0);
            const CPenGuard pen(*painter, dot);
            const CBrushGuard brush(*painter, dot);
            painter->drawEllipse(QRect(QPoint(cx - 4, cy - 3), QPoint(cx + 2, cy + 3)));
            painter->fillRect(QRect(cx + 1, cy + 2, 1, 1), checkFill);
        } else {
            painter->setPen(QPen(c.menuText, 2));
            painter->drawPolyline(QPolygon({QPoint(cx - 4, cy), QPoint(cx - 1, cy + 3), QPoint(cx + 4, cy - 3)}));
        }
    }

    // The text holds both parts: "Open\tCtrl+O" splits at 4 into the label "Open" and the shortcut
    // "Ctrl+O"; without a tab it is all label.
    const qsizetype tab = item->text.indexOf(QLatin1Char('\t'));
    const QString label = tab < 0 ? item->text : item->text.left(tab);
    const QString shortcut = tab < 0 ? QString() : item->text.mid(tab + 1);
    if (!label.isEmpty()) {
        painter->setFont(m_theme.GetFont(0));
        // The default item in bold, the others in the normal weight.
        const CBoldFontGuard weight(*painter, item->menuItemType == QStyleOptionMenuItem::DefaultItem);
        // A greyed item writes in the button shadow.
        const CPenGuard pen(*painter, enabled ? c.menuText : c.buttonShadow);
        // The 30 pixels left of the text and the 12 right of the shortcut are the 42 that
        // OnMeasureItem adds. In a 182-pixel row a label of 100 covers 30 to 129 and a shortcut of
        // 40 covers 130 to 169, so changing one offset needs the measure changed too.
        painter->drawText(r.adjusted(kTextLeft, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, label);
        if (!shortcut.isEmpty())
            painter->drawText(r.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              shortcut);
    }
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The arrow of an item that opens a sub-menu, in the 12 pixels the
        // measure leaves right of the labels, written as the label is.
        const QColor ink = enabled ? c.menuText : c.buttonShadow;
        // The four columns are 7, 5, 3 and 1 pixels high and end at the tip, so the arrow takes
        // r.right() - 8 to r.right() - 5.
        const int tip = r.right() - 5;
        const int cy = r.top() + r.height() / 2;
        for (int column = 0; column < 4; ++column)
            painter->fillRect(QRect(tip - 3 + column, cy - 3 + column, 1, 7 - 2 * column), ink);
    }
    painter->restore();
}

void CMenuXPStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element == PE_PanelMenuBar && IsPreparedBar(widget)) {
        painter->fillRect(option->rect, ColoursOf(option->palette, m_theme).face);
        return;
    }
    if ((element != PE_FrameMenu && element != PE_PanelMenu) || !IsPrepared(widget) || !IsFramed(widget))
        return QProxyStyle::drawPrimitive(element, option, painter, widget);
    const Colours c = ColoursOf(option->palette, m_theme);
    const QRect full = widget->rect();
    // Leaves the 4 pixels right and below that PrepareMenu reserves as contents margins for the
    // shadow.
    const QRect frame(0, 0, full.width() - 4, full.height() - 4);
    painter->save();
    if (element == PE_PanelMenu) {
        // The panel covers the whole window; the menu clips its frame to a
        // 3-pixel border, too narrow for the 4-pixel shadow.
        const bool seeThrough = widget->testAttribute(Qt::WA_TranslucentBackground);
        const QImage under = seeThrough ? QImage() : CMenuXP::SavedBackground(*widget);
        // Beneath the shadow: the screen under the pop-up, in the window's
        // colour when it could not be saved.
        const auto beneath = [&](int x, int y) {
            return under.valid(x, y) ? under.pixelColor(x, y) : option->palette.color(QPalette::Window);
        };
        // Source mode writes alpha instead of blending; under the default mode the transparent
        // fill would change nothing.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        // The point (-1, -1) lies outside every image, so the last branch fills with the window
        // colour.
        if (seeThrough)
            painter->fillRect(full, Qt::transparent);
        else if (under.size() == full.size())
            painter->drawImage(0, 0, under);
        else
            painter->fillRect(full, beneath(-1, -1));
        painter->fillRect(frame, c.background);
        // The shadow darkens what lies beneath the window: each colour part
        // times the factor, in hundredths.
        ForEachMenuShadowPixel(full.width(), full.height(), [&](int x, int y, int factor) {
            if (seeThrough) {
                // Black at the missing share lets the factor's share of the colour beneath
                // through: 93 gives an alpha of 255 * 7 / 100 = 17, 78 gives 56.
                painter->fillRect(QRect(x, y, 1, 1), QColor(0, 0, 0, 255 * (100 - factor) / 100));
                return;
            }
            const QColor source = beneath(x, y);
            painter->fillRect(QRect(x, y, 1, 1), QColor(source.red() * factor / 100, source.green() * factor / 100,
                                                         source.blue() * factor / 100));
        });
        painter->restore();
        return;
    }
    Frame(*painter, frame, c.darkShadow);
    Frame(*painter, frame.adjusted(1, 1, -1, -1), ShadeColor(c.face, 75, 0));
    Frame(*painter, frame.adjusted(2, 2, -2, -2), ShadeColor(c.face, 75, 0));
    // The joint with the pressed menu bar item right above the pop-up.
    const QRect bar = CMenuXP::PressedBarRect();
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    // MenuFilter moved the pop-up up by one pixel, so its first row lies on the item's last: an
    // item at 100 with height 20 ends at 120, and a pop-up at 119 matches with 119 + 1. Its dark
    // top edge is then overpainted along the item. An empty rectangle means no item is pressed.
    if (!bar.isEmpty() && bar.top() + bar.height() == origin.y() + 1) {
        const int from = bar.left() - origin.x() - 3;
        const int to = bar.left() + bar.width() - origin.x() - 5;
        if (to > from)
            painter->fillRect(QRect(from, 0, to - from, 1), ShadeColor(c.face, 20, 0));
    }
    painter->restore();
}
