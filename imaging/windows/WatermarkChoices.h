#pragma once

#include "imaging/watermarks/WatermarkInfo.h"

#include <array>
#include <string>

class CWatermarkWnd;
class QComboBox;

// What the watermark choosers (the album's watermark dialog, the options'
// Watermarks page) read of the watermark manager: the default watermarks,
// a watermark by GUID and the lists of watermarks they fill, where an item's
// data is the watermark's manager index and "No watermark" has none.

// The small, medium and large default watermarks' GUIDs.
std::array<std::string, 3> DefaultWatermarkGuids();
// The watermark with the GUID; an empty one for an empty or unknown GUID.
WatermarkInfo FindWatermark(const std::string& guid);
// The list position of the watermark with the GUID (its manager index + 1,
// after "No watermark"); 0 when none has it.
int WatermarkListPosition(const std::string& guid);
// The watermark the list's current item names; an empty one for "No
// watermark" or no list.
WatermarkInfo ListedWatermark(const QComboBox* list);
// Shows the list's current watermark in the preview (none for "No
// watermark") and repaints it.
void PreviewListedWatermark(CWatermarkWnd& preview, const QComboBox* list);
