#include "ui/controls/menus/MenuXP.h"

#include "ui/controls/UiTheme.h"
#include "ui/controls/menus/MenuXPStyle.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <map>

namespace {

constexpr char kWindowProperty[] = "XPWndProp_MenuXP";
constexpr char kOwnerDrawn[] = "tulkMenuXP";
constexpr char kFramed[] = "tulkMenuXPFramed";
constexpr char kItemData[] = "tulkMenuItemData";
constexpr char kBackground[] = "tulkMenuXPBackground";

struct MenuXPState {
    CMenuXP::Profile profile;
    std::map<int, QIcon> images;
    QRect pressedBar;
    int hookCount = 0;
};

MenuXPState& State()
{
    static MenuXPState state;
    return state;
}

QString WithoutFirstAmpersand(QString text)
{
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    if (at >= 0)
        text.remove(at, 1);
    return text;
}

QFont ItemFont(const UiTheme& theme, bool isDefault)
{
    QFont font = theme.GetFont(0);
    font.setWeight(isDefault ? QFont::Bold : QFont::Normal);
    return font;
}

bool IsDefaultItem(const QAction& action, const QMenu& menu)
{
    return menu.defaultAction() == &action;
}

// An X display without a compositing manager shows the see-through pixels of
// a window as black. There the pop-up's shadow is painted from the screen
// saved under it before it shows, as the system's own menus do. A Wayland
// desktop composes every window, also those of its X server, whose screen
// holds only the X windows: there, and on the other platforms, the pop-up
// lets what lies beneath show through.
bool PaintsShadowFromScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QImage ScreenUnder(const QWidget& window)
{
    const QRect area = window.geometry();
    QScreen* screen = QGuiApplication::screenAt(area.topLeft());
    if (screen == nullptr)
        screen = window.screen();
    if (screen == nullptr)
        return {};
    const QPoint origin = screen->geometry().topLeft();
    QImage image =
        screen->grabWindow(0, area.x() - origin.x(), area.y() - origin.y(), area.width(), area.height()).toImage();
    if (image.isNull())
        return {};
    if (image.size() != area.size())
        image = image.scaled(area.size());
    return image.convertToFormat(QImage::Format_RGB32);
}

// Mnemonic keys, the pop-up's placement and its frame, for prepared menus;
// the repaint of a prepared bar as its window gains or loses the activation.
class MenuFilter : public QObject {
public:
    static MenuFilter& Instance()
    {
        static auto* filter = new MenuFilter;
        return *filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* bar = qobject_cast<QMenuBar*>(watched)) {
            // Its items are greyed in an inactive window; Qt repaints on that
            // change only a widget whose palette differs between the states.
            if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
                bar->update();
            return false;
        }
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu == nullptr)
            return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->text().size() != 1 || !key->text()[0].isPrint())
                return false;
            const int position = CMenuXP::OnMenuChar(*menu, key->text()[0]);
            if (position < 0)
                return false;
            // The first item with the mnemonic runs at once, also when others share it.
            menu->setActiveAction(menu->actions().at(position));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
            return true;
        }
        if (event->type() == QEvent::Show && menu->property(kFramed).toBool()) {
            // The pop-up of a bar item joins the item, which is pressed now,
            // even when the bar paints it after the pop-up.
            const auto* bar = qobject_cast<const QMenuBar*>(menu->parentWidget());
            if (bar != nullptr && bar->activeAction() != nullptr && bar->activeAction()->menu() == menu)
                CMenuXP::SetPressedBarItem(*bar, bar->actionGeometry(bar->activeAction()));
            // One pixel higher, so that a pop-up under a menu bar item overlaps its bottom edge.
            menu->move(menu->pos() - QPoint(0, 1));
            // Not on the screen yet: what is there now is what it covers.
            if (!menu->testAttribute(Qt::WA_TranslucentBackground))
                menu->setProperty(kBackground, ScreenUnder(*menu));
        }
        if (event->type() == QEvent::Hide)
            menu->setProperty(kBackground, QVariant());
        return false;
    }
};

} // namespace

void CMenuXP::SetXPStyle(QWidget& window, bool on)
{
    window.setProperty(kWindowProperty, on ? QVariant(1) : QVariant());
}

bool CMenuXP::HasXPStyle(const QWidget* window)
{
    return window != nullptr && window->property(kWindowProperty).isValid();
}

QString CMenuXP::Label(const QAction& action)
{
    const QString text = action.text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QString CMenuXP::Shortcut(const QAction& action)
{
    const QString text = action.text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        return text.mid(tab + 1);
    return action.shortcut().toString(QKeySequence::NativeText);
}

void CMenuXP::PrepareMenu(QWidget* window, QMenu& menu, bool xpStyle, bool menuBar)
{
    if (!xpStyle || menuBar)
        return;
    CMenuXPStyle* const style = CMenuXPStyle::Instance();
    const int h = QFontMetrics(ItemFont(style->Theme(), false)).height();
    const int itemHeight = std::max(h + 2, 16) + 4;
    const int separatorHeight = h / 2 + 2;
    int widestLabel = 0;
    int widestShortcut = 0;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        const QFontMetrics metrics(ItemFont(style->Theme(), IsDefaultItem(*action, menu)));
        const QString label = WithoutFirstAmpersand(Label(*action));
        widestLabel = std::max(widestLabel, label.isEmpty() ? 0 : metrics.horizontalAdvance(label));
        const QString shortcut = Shortcut(*action);
        widestShortcut = std::max(widestShortcut, shortcut.isEmpty() ? 0 : metrics.horizontalAdvance(shortcut));
    }
    const auto itemData = (static_cast<std::uint32_t>(widestLabel & 0xFFFF) << 16) |
                          (static_cast<std::uint32_t>(widestShortcut & 0xFF) << 8) |
                          static_cast<std::uint32_t>(itemHeight & 0xFF);
    for (QAction* action : menu.actions()) {
        // Images set for a command show on every item of that command.
        if (action->icon().isNull()) {
            if (const QIcon image = ItemImage(action->data().toInt()); !image.isNull())
                action->setIcon(image);
        }
        action->setProperty(kItemData, action->isSeparator() ? static_cast<std::uint32_t>(separatorHeight & 0xFF)
                                                               : itemData);
    }
    menu.setProperty(kOwnerDrawn, true);
    // The frame, shadow and placement of the pop-up window come with the hook.
    const bool framed = IsHookInstalled() && HasXPStyle(window);
    menu.setProperty(kFramed, framed);
    menu.setAttribute(Qt::WA_TranslucentBackground, framed && !PaintsShadowFromScreen());
    menu.setContentsMargins(0, 0, framed ? 4 : 0, framed ? 4 : 0);
    if (menu.style() != style)
        menu.setStyle(style);
    menu.removeEventFilter(&MenuFilter::Instance());
    menu.installEventFilter(&MenuFilter::Instance());
}

void CMenuXP::PrepareMenuBar(QWidget& window)
{
    auto* const menuBar = window.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!HasXPStyle(&window) || menuBar == nullptr)
        return;
    CMenuXPStyle* const style = CMenuXPStyle::Instance();
    const QFontMetrics metrics(ItemFont(style->Theme(), false));
    for (QAction* action : menuBar->actions()) {
        const QString label = WithoutFirstAmpersand(Label(*action));
        action->setProperty(kItemData, static_cast<std::uint32_t>(metrics.horizontalAdvance(label)) << 16);
    }
    menuBar->setProperty(kOwnerDrawn, true);
    menuBar->setStyle(style);
    menuBar->removeEventFilter(&MenuFilter::Instance());
    menuBar->installEventFilter(&MenuFilter::Instance());
    for (QAction* const item : menuBar->actions()) {
        if (QMenu* const popup = item->menu())
            PrepareWhenShown(window, *popup);
    }
}

void CMenuXP::PrepareWhenShown(QWidget& window, QMenu& popup)
{
    QObject::connect(&popup, &QMenu::aboutToShow, &window,
                     [owner = &window, menu = &popup] { PrepareMenu(owner, *menu, HasXPStyle(owner), false); });
    for (QAction* const action : popup.actions()) {
        if (QMenu* const sub = action->menu())
            PrepareWhenShown(window, *sub);
    }
}

bool CMenuXP::IsOwnerDrawn(const QMenu& menu)
{
    return menu.property(kOwnerDrawn).toBool();
}

std::uint32_t CMenuXP::ItemData(const QAction& action)
{
    return action.property(kItemData).toUInt();
}

QSize CMenuXP::OnMeasureItem(std::uint32_t itemData)
{
    const auto height = static_cast<int>(itemData & 0xFF);
    const auto shortcut = static_cast<int>((itemData >> 8) & 0xFF);
    const auto label = static_cast<int>(itemData >> 16);
    if (height != 0)
        return QSize(label + shortcut + 42, height);
    return QSize(label + 4, 0);
}

int CMenuXP::OnMenuChar(const QMenu& menu, QChar character)
{
    const QChar wanted = character.toUpper();
    const QList<QAction*> actions = menu.actions();
    for (qsizetype position = 0; position < actions.size(); ++position) {
        const QString label = Label(*actions.at(position)).toUpper();
        // From the second-last character backwards: "&x" not itself after "&".
        for (qsizetype i = label.size() - 2; i >= 0; --i) {
            if (label[i] == QLatin1Char('&') && label[i + 1] == wanted &&
                (i == 0 || label[i - 1] != QLatin1Char('&')))
                return static_cast<int>(position);
        }
    }
    return -1;
}

void CMenuXP::SetItemImage(int commandId, const QIcon& icon)
{
    State().images[commandId] = icon;
}

QIcon CMenuXP::ItemImage(int commandId)
{
    const auto found = State().images.find(commandId);
    return found != State().images.end() ? found->second : QIcon();
}

void CMenuXP::SetProfile(const Profile& profile)
{
    State().profile = profile;
}

const CMenuXP::Profile& CMenuXP::GetProfile()
{
    return State().profile;
}

QRect CMenuXP::PressedBarRect()
{
    return State().pressedBar;
}

void CMenuXP::SetPressedBarRect(const QRect& rect)
{
    State().pressedBar = rect;
}

void CMenuXP::SetPressedBarItem(const QWidget& bar, const QRect& item)
{
    SetPressedBarRect(QRect(bar.mapToGlobal(item.topLeft()), QSize(item.width() - 4, item.height())));
}

void CMenuXP::InstallHook()
{
    ++State().hookCount;
}

void CMenuXP::RemoveHook()
{
    if (State().hookCount > 0)
        --State().hookCount;
}

bool CMenuXP::IsHookInstalled()
{
    return State().hookCount > 0;
}

QImage CMenuXP::SavedBackground(const QWidget& menu)
{
    return menu.property(kBackground).value<QImage>();
}
