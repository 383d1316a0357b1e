#pragma once

#include "imaging/watermarks/WatermarkInfo.h"

#include <mutex>
#include <string>
#include <vector>

class Bitmap32;

// The program's one list of watermark definitions. The UI thread loads and
// edits it while picture threads look definitions up, so one lock guards
// the list and readers take copies.
class CWatermarkManager {
public:
    unsigned GetCount() const;
    // A copy of the entry, or a reset record when the index is out of range.
    WatermarkInfo* GetAt(unsigned index, WatermarkInfo* out) const;
    // A copy of the first entry with that GUID, or a reset record.
    WatermarkInfo* FindByGuid(const std::string& guid, WatermarkInfo* out) const;
    // 1 when appended; 0 for a reset record or when a live entry already has
    // the GUID or the name. An entry marked removed keeps neither: its
    // definition goes when the list is saved. An order of -1 takes the next.
    int Add(const WatermarkInfo& info);
    void ReplaceByGuid(const std::string& guid, const WatermarkInfo& info);
    // The list becomes the Watermark rows, in ascending order; 0 when the
    // rows could not be read.
    [[nodiscard]] int Load();
    std::int32_t GetNextOrder() const;

    // Lays the named watermark over the picture; a GUID that names none
    // leaves it unchanged.
    void ApplyWatermark(const std::string& guid, Bitmap32& picture) const;

private:
    int AddLocked(const WatermarkInfo& info);

    mutable std::mutex m_mutex;
    std::vector<WatermarkInfo> m_list;
    std::int32_t m_nextOrder = 0;
};

CWatermarkManager& GetWatermarkManager();
