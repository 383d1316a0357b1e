/*
 * Turns a row of the style table into a working renderer. The constructor copies the row's sizes
 * into the base class fields and loads its bitmaps once; the small lookups then serve the getters
 * in the header. CPreRender replaces the table's picture size with one set from outside or taken
 * from the view.
 */
#include "imaging/windows/ThumbRenderers.h"

#include "imaging/windows/ThumbArt.h"
#include "imaging/windows/ThumbCtrl.h"
#include "ui/controls/UiTheme.h"

#include <algorithm>

CThumbStyleRenderer::CThumbStyleRenderer(const UiTheme& theme, const ThumbStyleSpec& spec)
    : CRenderBase(theme), m_spec(spec)
{
    m_pictureWidth = spec.pictureWidth;
    m_pictureHeight = spec.pictureHeight;
    m_spacing = spec.spacing;
    m_leftMargin = spec.leftMargin;
    m_topMargin = spec.topMargin;
    m_rightMargin = spec.rightMargin;
    m_bottomMargin = spec.bottomMargin;
    const int ids[] = {spec.pendingBitmap, spec.undecodableBitmap, spec.spareBitmap, spec.parentAlbumBitmap,
                       spec.subAlbumBitmap};
    // A zero id leaves its slot empty, which Bitmap() reports as null. The order of ids must match
    // the slot numbers the header's getters use.
    for (std::size_t i = 0; i < m_bitmaps.size(); ++i)
        if (ids[i] != 0)
            m_bitmaps[i] = LoadThumbArt(ids[i]);
}

int CThumbStyleRenderer::GetAreaWidth() const
{
    // Zero in the table means the area follows the picture; the virtual call picks up a derived
    // class's own width.
    return m_spec.areaWidth != 0 ? m_spec.areaWidth : GetPictureWidth();
}

int CThumbStyleRenderer::GetAreaHeight() const
{
    return m_spec.areaHeight != 0 ? m_spec.areaHeight : GetPictureHeight();
}

QColor CThumbStyleRenderer::Color(std::size_t which) const
{
    return Theme().GetColor(m_spec.colors[which]);
}

const Bitmap32* CThumbStyleRenderer::Bitmap(std::size_t which) const
{
    return m_bitmaps[which].IsEmpty() ? nullptr : &m_bitmaps[which];
}

void CPreRender::SetPictureSize(int width, int height)
{
    m_storedWidth = std::max(width, 1);
    m_storedHeight = std::max(height, 1);
}

int CPreRender::GetPictureWidth() const
{
    const CThumbCtrl* const control = GetWindow();
    if (!control)
        return m_storedWidth;
    // A 500-pixel viewport with spacing 4 and side margins of 3 gives 490.
    return std::max(control->viewport()->width() - GetSpacing() - GetLeftMargin() - GetRightMargin(), 1);
}
