/*
 * Stores actions on shared files and albums as Activity rows and sums those rows up for the
 * history windows. CSetActionCmd inserts one row per action. The four fetch commands differ only
 * in the ActivityWalk and the aggregate type they pass to FoldActivityRows, which selects the rows
 * and gathers them in the caller's map, one record per key. The map is not cleared first, so a
 * second fetch into the same map counts on top of the first.
 */
#include "database/inbox/ActivityCmds.h"

#include "core/live/CacheStringToPtr.h"
#include "core/live/Object.h"
#include "database/inbox/ActivityAggregates.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"

#include <memory>
#include <utility>

namespace {

// Which Activity rows a read walks and how it folds them.
struct ActivityWalk {
    // The fetch commands fill this struct by position, so a change in the order of its fields must
    // be carried into each of their brace lists.
    const char* type;
    const std::string* contentGuid; // null: every row of the type
    bool keyByClient;               // else by ContentGuid
    bool namedRowsOnly;             // rows need a ContentName, ClientGuid and ClientName
};

template <class Aggregate>
int FoldActivityRows(CLiveDB& database, CCacheStringToPtr* map, const ActivityWalk& walk)
{
    const MainNestedTransaction bracket(database);
    if (!map)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    const CT_Activity columns;
    // A walk with a content GUID asks for one item's rows, one without it for all rows of the
    // type. A null query skips both selects and counts as not opened.
    const bool opened =
        query && (walk.contentGuid ? query->Select2(columns, &columns.ContentGuid, &columns.Type,
                                                    *walk.contentGuid, walk.type)
                                   : query->Select(columns, &columns.Type, walk.type));
    if (!opened)
        return 0;
    for (;;) {
        CT_Activity row; // a fresh record for each row: no column of the one before stays
        bool endOfData = false;
        // A failed read ends the walk just as the end of data does: the answer is 1 and the map
        // keeps what was folded so far.
        if (!query->ReadRecord(row, &endOfData) || endOfData)
            return 1;
        if (walk.namedRowsOnly && (row.ContentName.GetValue().empty() || row.ClientGuid.GetValue().empty() ||
                                   row.ClientName.GetValue().empty()))
            continue;
        const std::string key = walk.keyByClient ? row.ClientGuid.GetValue() : row.ContentGuid.GetValue();
        // Rows without a key belong to no album, file or contact and would otherwise pile up in
        // one record.
        if (key.empty())
            continue;
        void* found = nullptr;
        // For a key seen before, the record in the map goes on counting. Two views and one
        // download by the same contact thus end as one record with 2 views and 1 other.
        if (map->Map().Lookup(key, found)) {
            // A record of another kind under the key is left alone.
            if (auto* const record = ObjectAs<Aggregate>(found))
                record->TakeRow(row, false);
            continue;
        }
        auto record = std::make_unique<Aggregate>();
        record->TakeRow(row, true);
        // The map takes over the record with the release. The lookup above found the key absent,
        // so the add has no earlier entry to collide with.
        map->AddIfAbsent(key, record.release());
    }
}

} // namespace

CSetActionCmd::CSetActionCmd(const std::string& type, const std::string& date, const std::string& clientGuid,
                             const std::string& contentGuid, const std::string& action,
                             const std::string& clientName, const std::string& clientAlias,
                             const std::string& contentName, const std::string& contentDesc, int wasPrivate,
                             int wasAdult, const std::string& contentType, std::int64_t fileSize,
                             std::int64_t runningTime, int resX, int resY, std::int64_t bitrate)
    
{
    // The row is completed here, which leaves Execute with nothing but the check and the insert.
    m_row.Type.SetValue(type);
    m_row.Date.SetValue(date);
    m_row.ClientGuid.SetValue(clientGuid);
    m_row.ContentGuid.SetValue(contentGuid);
    m_row.Action.SetValue(action);
    m_row.ClientName.SetValue(clientName);
    m_row.ClientAlias.SetValue(clientAlias);
    m_row.ContentName.SetValue(contentName);
    m_row.ContentDesc.SetValue(contentDesc);
    m_row.WasPrivate.SetValue(wasPrivate);
    m_row.WasAdult.SetValue(wasAdult);
    m_row.ContentType.SetValue(contentType);
    m_row.FileSize.SetValue(fileSize);
    m_row.RunningTime.SetValue(runningTime);
    m_row.ResX.SetValue(resX);
    m_row.ResY.SetValue(resY);
    m_row.Bitrate.SetValue(bitrate);
}

int CSetActionCmd::Execute(CLiveDB& database)
{
    // The fetch commands all select by Type, so a row without one would never be found by them.
    if (m_row.Type.GetValue().empty())
        return 0;
    return database.Insert(m_row) ? 1 : 0;
}

CFetchViewedAlbumsCmd::CFetchViewedAlbumsCmd(CCacheStringToPtr* albums) : m_albums(albums)
{
}

int CFetchViewedAlbumsCmd::Execute(CLiveDB& database)
{
    // Keyed by ContentGuid, giving one record per album; rows that lack a name or a client are
    // left out of the count.
    return FoldActivityRows<CViewed_CT_AlbumInfo>(database, m_albums, {kActivityTypeAlbum, nullptr, false, true});
}

CFetchAlbumViewersCmd::CFetchAlbumViewersCmd(std::string albumGuid, CCacheStringToPtr* viewers)
    : m_albumGuid(std::move(albumGuid)), m_viewers(viewers)
{
}

int CFetchAlbumViewersCmd::Execute(CLiveDB& database)
{
    // Only this album's rows are read, and the key is the ClientGuid, giving one record per
    // contact.
    return FoldActivityRows<CViewer_CT_ContactBaseInfo>(database, m_viewers,
                                                        {kActivityTypeAlbum, &m_albumGuid, true, false});
}

CFetchViewedImagesCmd::CFetchViewedImagesCmd(CCacheStringToPtr* pictures)
    : m_pictures(pictures)
{
}

int CFetchViewedImagesCmd::Execute(CLiveDB& database)
{
    // Like the album list, but rows without names count too, and views are kept apart from other
    // actions.
    return FoldActivityRows<CViewed_CT_FileInfo>(database, m_pictures, {kActivityTypeFile, nullptr, false, false});
}

CFetchImageViewersCmd::CFetchImageViewersCmd(std::string fileGuid, CCacheStringToPtr* viewers)
    : m_fileGuid(std::move(fileGuid)), m_viewers(viewers)
{
}

int CFetchImageViewersCmd::Execute(CLiveDB& database)
{
    // The same walk as for an album's viewers, with the file type and the FileGUID as content.
    return FoldActivityRows<CViewer_CT_ContactBaseInfo>(database, m_viewers,
                                                        {kActivityTypeFile, &m_fileGuid, true, false});
}
