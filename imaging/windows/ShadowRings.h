#pragma once

class QPainter;
class QRect;
class UiTheme;

// The six-pixel shadow along the right and bottom edges of a thumbnail:
// six one-pixel outlines, the outermost first, of the picture rectangle
// grown by 6 - k on its right and bottom and moved in by k on its left and
// top (k = 0 .. 5), in theme colours 66-71 when the item is selected in the
// focused view, else 72-77 (darkest next to the picture). Only outlines are
// drawn; the picture drawn over the rectangle afterwards leaves the band
// outside it visible. For the picture 10, 10, 96 x 96 the outermost
// outline runs from (10, 10) to (111, 111) and the innermost from (15, 15)
// to (106, 106), both corners included.
void DrawShadowRings(QPainter& dc, const UiTheme& theme, const QRect& picture, bool focused);
