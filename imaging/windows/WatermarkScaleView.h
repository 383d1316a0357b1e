#pragma once

#include "imaging/watermarks/WatermarkInfo.h"
#include "platform/image/Bitmap32.h"
#include "ui/controls/ScaleView.h"

// The editor's placement view: the watermark drawn over a checkerboard at
// the view's size, under the rectangle that the user drags and resizes. The
// view is square and the rendering is made at its side, so the watermark
// covers exactly the rectangle shown.
class CWatermarkScaleView : public CScaleView {
public:
    explicit CWatermarkScaleView(const UiTheme& theme, QWidget* parent = nullptr);

    virtual void SetWatermark(const WatermarkInfo& definition);
    const WatermarkInfo& GetShownWatermark() const { return m_watermark; }
    const Bitmap32& GetComposed() const { return m_composed; }

protected:
    void DrawBackground(QPainter& painter) override;
    void DrawSelection(QPainter& painter) override;
    // The release after a move or resize: the editor reads its controls.
    void OnTrackEnd() override;

private:
    WatermarkInfo m_watermark;
    Bitmap32 m_background;
    Bitmap32 m_rendering;
    Bitmap32 m_composed;
};
