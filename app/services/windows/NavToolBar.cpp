/*
 * Passes the fixed image strips, square button size and magenta key colour on to the general tool
 * bar.
 */
#include "app/services/windows/NavToolBar.h"

CNavToolBar::CNavToolBar(const std::vector<ToolBarButtonDef>& buttons, const QColor& background, IToolBarOwner* owner,
                         QWidget* parent)
    : CVadroToolBar(buttons, kNormalStrip, kHotStrip, kDisabledStrip, kButtonSize, kButtonSize, background,
                    QColor(255, 0, 255), owner, parent)
{
}
