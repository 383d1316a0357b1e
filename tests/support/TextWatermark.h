#pragma once

#include "imaging/watermarks/WatermarkInfo.h"

#include <string>

namespace tulk::test {

// A watermark of the text alone under the GUID, fully opaque with hard
// edges, so that pictures marked with different texts differ.
WatermarkInfo TextWatermark(const std::string& guid, const std::string& text);

} // namespace tulk::test
