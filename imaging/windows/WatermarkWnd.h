#pragma once

#include "imaging/watermarks/WatermarkInfo.h"
#include "ui/controls/PLBmpWnd.h"

// The small preview of a watermark: its rendering fitted into the window,
// always lying, over a checkerboard chosen by the text colour.
class CWatermarkWnd : public CPLBmpWnd {
public:
    explicit CWatermarkWnd(QWidget* parent = nullptr);

    // Nothing when w looks like the watermark shown.
    virtual void SetWatermarkInfo(const WatermarkInfo& w);
    // An empty GUID, or one that names no watermark, shows the bare board.
    virtual void SetWatermarkGuid(const std::string& guid);
    virtual void ShowRendering(const WatermarkInfo& w, const Bitmap32& rendering);

    const WatermarkInfo& GetShownWatermark() const { return m_shown; }

private:
    WatermarkInfo m_shown;
};
