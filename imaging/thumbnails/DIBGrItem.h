#pragma once

#include "imaging/thumbnails/GrItem.h"

// Draws a bitmap into the item's rectangle: copied at its own size, else
// scaled by nearest neighbour; blended by its alpha when it has one, else by
// the item's opacity. Full opacity copies pixels exactly.
class CDIBGrItem : public CGrItem {
public:
    // The source is not owned and must outlive the item.
    CDIBGrItem(const Bitmap32& source, int x, int y, int width, int height, int opacity);

    void Draw(Bitmap32& destination, const GrRect& clip) const override;

private:
    const Bitmap32& m_source;
};
