#pragma once

#include "imaging/windows/ThumbRenderers.h"

#include <string>

class QFont;

// The detail list: one row per file, the picture centred in a 108 x 108
// area at the row's left and the file's texts beside it, starting 124
// pixels right of the row's left edge: the display name in bold, the
// description, the date (files with a size), the media line (files with a
// picture size) and the size.
class CThumbRenderDetail : public CThumbStyleRenderer {
public:
    explicit CThumbRenderDetail(const UiTheme& theme)
        : CThumbStyleRenderer(theme, *GetThumbStyleSpec(kThumbStyleDetailList))
    {
    }

    static constexpr int kTextLeft = 124;

    // The view's width less three scroll bars; 800 while the view is no
    // window or when that is not positive.
    int GetPictureWidth() const override;

protected:
    int DrawPreparedItem() override;

private:
    void DrawTextLine(const std::string& text, const QFont& font, int y);
};
