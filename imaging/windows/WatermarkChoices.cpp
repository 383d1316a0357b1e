/*
 * Reads the watermark manager for the dialogs that offer watermarks. Lookups go by GUID or by the
 * manager index stored as a list item's data, and failures give an empty definition or row 0
 * rather than an error. PreviewListedWatermark builds on ListedWatermark to show the current
 * choice.
 */
#include "imaging/windows/WatermarkChoices.h"

#include "imaging/watermarks/WatermarkManager.h"
#include "imaging/windows/WatermarkWnd.h"

#include <QComboBox>

std::array<std::string, 3> DefaultWatermarkGuids()
{
    std::array<std::string, 3> guids;
    const CWatermarkManager& manager = GetWatermarkManager();
    manager.GetDefaultSmallGuid(&guids[0]);
    manager.GetDefaultMediumGuid(&guids[1]);
    manager.GetDefaultLargeGuid(&guids[2]);
    return guids;
}

WatermarkInfo FindWatermark(const std::string& guid)
{
    WatermarkInfo w;
    if (!guid.empty())
        GetWatermarkManager().FindByGuid(guid, &w);
    return w;
}

int WatermarkListPosition(const std::string& guid)
{
    const CWatermarkManager& manager = GetWatermarkManager();
    // An empty GUID skips the loop, so it cannot match an entry. A match at index 2 returns 3.
    for (unsigned index = 0; !guid.empty() && index < manager.GetCount(); ++index) {
        WatermarkInfo w;
        manager.GetAt(index, &w);
        if (w.guid == guid)
            return static_cast<int>(index) + 1;
    }
    return 0;
}

WatermarkInfo ListedWatermark(const QComboBox* list)
{
    WatermarkInfo w;
    // No list, no current item and the "No watermark" item's -1 all end as -1 here.
    const int index = list && list->currentData().isValid() ? list->currentData().toInt() : -1;
    if (index >= 0)
        GetWatermarkManager().GetAt(static_cast<unsigned>(index), &w);
    return w;
}

void PreviewListedWatermark(CWatermarkWnd& preview, const QComboBox* list)
{
    const WatermarkInfo w = ListedWatermark(list);
    // An empty GUID is passed on to clear the preview.
    if (w.guid.empty())
        preview.SetWatermarkGuid(std::string());
    else
        preview.SetWatermarkInfo(w);
    preview.update();
}
