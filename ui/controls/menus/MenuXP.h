#pragma once

#include <QIcon>
#include <QImage>
#include <QRect>

#include <cstdint>

class QAction;
class QChar;
class QMenu;
class QWidget;

// The flat owner-drawn look of the program's menus. A window switches it on
// for its menus with SetXPStyle; PrepareMenu then hands a menu to the
// program's menu style, which measures and paints its items and frames its
// pop-up window. All state is the UI thread's.
class CMenuXP {
public:
    static void SetXPStyle(QWidget& window, bool on);
    static bool HasXPStyle(const QWidget* window);

    // Measures a menu's items and gives it the program's look; nothing when
    // xpStyle is false. Windows call it as a pop-up is about to show.
    static void PrepareMenu(QWidget* window, QMenu& menu, bool xpStyle, bool menuBar);
    // The window's menu bar takes the look, when the window has it, and its
    // pop-ups are prepared as they show (PrepareWhenShown); a window prepares
    // its bar once, as it is made, after its items are in.
    static void PrepareMenuBar(QWidget& window);
    // A pop-up of the window, and each of its sub-menus, is prepared every
    // time it is about to show, after the window's own updates of its items
    // connected before.
    static void PrepareWhenShown(QWidget& window, QMenu& popup);
    static bool IsOwnerDrawn(const QMenu& menu);

    // The size an item asks for, from its item data: height in bits 0-7,
    // widest shortcut in 8-15, widest label in 16-31 (menu bar items carry
    // only their own label width).
    static QSize OnMeasureItem(std::uint32_t itemData);
    static std::uint32_t ItemData(const QAction& action);

    // The position of the first item whose mnemonic is the character (case
    // ignored), or -1.
    static int OnMenuChar(const QMenu& menu, QChar character);

    static void SetItemImage(int commandId, const QIcon& icon);
    static QIcon ItemImage(int commandId);

    // The look's settings from the application profile ("MenuXP"
    // "ShowGradient", "MenuEx" "ShowGradientSel", "MenuXP" "GradientWidth"),
    // handed over by the application as it starts; 1, 1 and 30 until then.
    struct Profile {
        bool showGradient = true;
        bool showGradientOnSelection = true;
        int gradientWidth = 30;
    };
    static void SetProfile(const Profile& profile);
    static const Profile& GetProfile();

    // The pressed menu bar item, in screen coordinates (right and bottom
    // exclusive); empty when none.
    static QRect PressedBarRect();
    static void SetPressedBarRect(const QRect& rect);
    // The item of a menu bar (its rectangle in the bar) is pressed: the part
    // drawn pressed, left of its 4-pixel shadow, becomes the pressed-bar
    // rectangle.
    static void SetPressedBarItem(const QWidget& bar, const QRect& item);

    // Pop-ups of windows with the look get its frame, shadow and placement
    // while at least one install is not matched by a removal.
    static void InstallHook();
    static void RemoveHook();
    static bool IsHookInstalled();
    // The screen under a framed pop-up, saved as it was about to show, from
    // which its shadow is painted where windows cannot be see-through; null
    // when none was saved.
    static QImage SavedBackground(const QWidget& menu);

    // The label (text before the first tab) and shortcut of an item.
    static QString Label(const QAction& action);
    static QString Shortcut(const QAction& action);
};
