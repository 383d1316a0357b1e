/*
 * Composes a watermark over a checkerboard and paints the result as the background of a scale
 * view. SetWatermark keeps the board and the rendered strip between calls and builds m_composed
 * from them, which DrawBackground then paints. When a drag ends, the parent editor is asked to
 * read its controls.
 */
#include "imaging/windows/WatermarkScaleView.h"

#include "imaging/watermarks/CheckerFill.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkFilter.h"
#include "imaging/windows/WatermarkEditorDlg.h"
#include "ui/controls/PLBmpWnd.h"

#include <QPainter>

#include <algorithm>

CWatermarkScaleView::CWatermarkScaleView(const UiTheme& theme, QWidget* parent) : CScaleView(theme, parent) {}

void CWatermarkScaleView::SetWatermark(const WatermarkInfo& definition)
{
    const int side = std::max(width(), height());
    const bool resized = m_background.Width() != width() || m_background.Height() != height();
    // Rendering is the costly step, so the strip and board are reused while the size and
    // appearance stay the same.
    if (resized || definition.IsDefault() || !m_watermark.SameAppearance(definition)) {
        m_watermark = definition;
        m_rendering.Clear();
        WatermarkCache::RenderStrip(m_watermark, static_cast<unsigned>(side), &m_rendering);
        // Light text gets the dark board, so the text always stands out.
        if (m_background.Create(std::max(1, width()), std::max(1, height())))
            CheckerFill(4, definition.font.GetColor()).ApplyInPlace(m_background);
    }
    // Starts from the bare board each time, so the previous watermark does not show through.
    m_composed = m_background;
    if (!definition.IsDefault() && !m_rendering.IsEmpty() && !m_composed.IsEmpty())
        CWatermarkFilter(m_watermark, side, 0, m_rendering).ApplyInPlace(m_composed);
    update();
}

void CWatermarkScaleView::DrawBackground(QPainter& painter)
{
    if (m_composed.IsEmpty())
        CScaleView::DrawBackground(painter);
    else
        painter.drawImage(0, 0, ImageOverBitmap(m_composed));
}

void CWatermarkScaleView::DrawSelection(QPainter&)
{
    // No fill: the watermark itself shows where the rectangle lies.
}

void CWatermarkScaleView::OnTrackEnd()
{
    // Under a parent that is not the editor, the cast gives null and the release has no further
    // effect.
    if (auto* editor = dynamic_cast<CWatermarkEditorDlg*>(parentWidget()))
        editor->ReadControls();
}
