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

    // Writes every new, changed and removed entry; entries whose write
    // failed keep their state for the next save.
    void Save();
    // Inserts the row of a new or changed entry; 0 for any other.
    [[nodiscard]] int StoreRow(const WatermarkInfo& entry);
    // Inserts the changed entry's row under its new GUID, then moves every
    // reference from the old GUID to it, then deletes the old row; 0 and
    // nothing moved when the insert fails.
    [[nodiscard]] int StoreChanged(const WatermarkInfo& entry);
    // Clears every reference to the GUID and deletes its row.
    [[nodiscard]] int DeleteStoredGuid(const std::string& guid);
    // Deletes the entry's stored row and, when that ran, the entry.
    [[nodiscard]] int RemoveEntry(const WatermarkInfo& entry);

    // The default watermark of each picture size, in the user's settings.
    void GetDefaultSmallGuid(std::string* out) const;
    void GetDefaultMediumGuid(std::string* out) const;
    void GetDefaultLargeGuid(std::string* out) const;
    void SetDefaultSmallGuid(const std::string& guid);
    void SetDefaultMediumGuid(const std::string& guid);
    void SetDefaultLargeGuid(const std::string& guid);
    // The watermark of pictures of a size (0 small, 1 medium, else large) in
    // one of the user's albums; out stays as it was when there is no such
    // album.
    void GetAlbumWatermarkGuid(const std::string& albumGuid, int size, std::string* out) const;
    void GetAlbumWatermarkGuids(const std::string& albumGuid, std::string* small, std::string* medium,
                                std::string* large) const;
    void SetAlbumWatermarks(const std::string& albumGuid, const std::string& small, const std::string& medium,
                            const std::string& large);

    // The three sample watermarks, each unless its GUID is listed already.
    void AddSamples();

    // Lays the named watermark over the picture; a GUID that names none
    // leaves it unchanged.
    void ApplyWatermark(const std::string& guid, Bitmap32& picture) const;

    // The album column text that means "follow the three defaults".
    static constexpr const char* kDefaultMarker = "DEFAULT_WATERMARK_GUID";

private:
    int AddLocked(const WatermarkInfo& info);
    // Every reference to from becomes to (empty clears it); the albums so
    // changed are stamped and stored, and the contacts told.
    void MoveReferences(const std::string& from, const std::string& to);

    mutable std::mutex m_mutex;
    std::vector<WatermarkInfo> m_list;
    std::int32_t m_nextOrder = 0;
};

CWatermarkManager& GetWatermarkManager();
