#pragma once

#include "ui/controls/VadroToolBar.h"

// The picture viewers' navigation bar: 24 by 24 pixel buttons drawn from
// the strips 14217 (normal), 15007 (hot) and 15008 (disabled), magenta
// transparent.
class CNavToolBar : public CVadroToolBar {
public:
    CNavToolBar(const std::vector<ToolBarButtonDef>& buttons, const QColor& background, IToolBarOwner* owner,
                QWidget* parent = nullptr);

    static constexpr int kNormalStrip = 14217;
    static constexpr int kHotStrip = 15007;
    static constexpr int kDisabledStrip = 15008;
    static constexpr int kButtonSize = 24;
    static constexpr int kButtonCount = 13;
};
