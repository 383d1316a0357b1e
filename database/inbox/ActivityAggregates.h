#pragma once

#include "core/live/CacheStringToPtr.h"
#include "database/tables/Tables.h"

#include <string>

// Codes of the Activity table's Type and Action columns.
inline constexpr const char* kActivityTypeFile = "0001";
inline constexpr const char* kActivityTypeAlbum = "0009";
inline constexpr const char* kActivityActionView = "0001";
inline constexpr const char* kActivityActionDownload = "0002";

// One line of a history window: the Activity columns of the last row read
// for its key, the latest Date among the rows and what was counted of them.
// Counts are -1 and the date empty until a fetch has counted a row.
class CActivityAggregate : public CT_Activity {
public:
    // Takes the row's columns and counts it; a record that is new in its map
    // starts its date and counts from this row, one already there keeps
    // counting and takes the row's Date when it is later (text order, which
    // is time order for the stored stamp).
    void TakeRow(const CT_Activity& row, bool isNew);
    std::string GetLastDate() const { return m_latestDate; }

protected:
    virtual void StartCounts() = 0;
    virtual void CountRow(const CT_Activity& row) = 0;

private:
    std::string m_latestDate;
};

// An album of the user that contacts looked at: every album row counts.
class CViewed_CT_AlbumInfo : public CActivityAggregate {
public:
    int GetCount() const { return m_count; }

private:
    void StartCounts() override { m_count = 0; }
    void CountRow(const CT_Activity& row) override;

    int m_count = -1;
};

// Views (Action "0001") and other actions (downloads) of the rows counted.
class CActionCountAggregate : public CActivityAggregate {
public:
    int GetViews() const { return m_views; }
    int GetOthers() const { return m_others; }

private:
    void StartCounts() override;
    void CountRow(const CT_Activity& row) override;

    int m_views = -1;
    int m_others = -1;
};

// A contact that looked at one album or picture of the user.
class CViewer_CT_ContactBaseInfo : public CActionCountAggregate {};

// A picture of the user that contacts looked at or downloaded.
class CViewed_CT_FileInfo : public CActionCountAggregate {
public:
    // The history window's own, untouched by the database.
    int windowValue1 = -1;
    int windowValue2 = -1;
};

// ContentGuid or ClientGuid to an owned aggregate record; the records are
// deleted with the cache or by RemoveAll.
class CCacheGuidToActivityPtr : public CCacheStringToPtr {
public:
    CCacheGuidToActivityPtr() = default;
    ~CCacheGuidToActivityPtr() override;
    void RemoveAll() override;
};
