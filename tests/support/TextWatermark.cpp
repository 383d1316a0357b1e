/*
 * Starts from the defaults and overrides a few fields, using the text as the name too.
 */
#include "tests/support/TextWatermark.h"

namespace tulk::test {

WatermarkInfo TextWatermark(const std::string& guid, const std::string& text)
{
    WatermarkInfo info;
    info.SetNewDefaults();
    info.guid = guid;
    info.name = text;
    info.text = text;
    info.opacity = 1.0;
    info.font.SetSoftenEdges(0);
    return info;
}

} // namespace tulk::test
