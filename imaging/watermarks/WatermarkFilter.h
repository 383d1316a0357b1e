#pragma once

#include "imaging/watermarks/WatermarkInfo.h"
#include "platform/image/Bitmap32.h"

#include <string>

// Lays a watermark's rendering over a picture: sized and placed from the
// picture's size by the watermark's scales and offsets, once or tiled.
class CWatermarkFilter {
public:
    // The watermark the GUID names, with its cached rendering; a GUID that
    // names none gives a filter that changes nothing.
    explicit CWatermarkFilter(const std::string& guid);
    CWatermarkFilter(const WatermarkInfo& watermark, int referenceSize, int noTiling, const Bitmap32& rendering);

    void ApplyInPlace(Bitmap32& picture) const;

    // Where ApplyInPlace puts the watermark on a pw x ph picture, before
    // tiling; false when it draws nothing.
    [[nodiscard]] bool Placement(int pw, int ph, int& x, int& y, int& tw, int& th) const;

private:
    WatermarkInfo m_watermark;
    Bitmap32 m_rendering;
    double m_referenceSize = 1024.0;
    int m_noTiling = 0;
};
