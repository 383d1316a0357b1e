#include "database/albums/PeerAccessQuery.h"

#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/Tables.h"

#include <utility>

namespace {

// The facts of each album in `seeds` for the sender ?2; ?3 is the id of the
// album tree's root. An album's carrier is the album whose permission rows
// count for it: itself when it hangs below the root, else the highest
// ancestor that has an album row (a walk that meets its start again, 64
// steps deep, has none). Granted: the carrier is private and one of its rows
// names the sender, or a group that holds the sender.
constexpr const char* kFacts = R"(
up(start, cur, depth) AS (
    SELECT AlbumGUID, AlbumGUID, 0 FROM seeds
    UNION ALL
    SELECT up.start, p.ParentGUID, up.depth + 1 FROM up
    JOIN AParent p ON p.ChildGUID = up.cur
    JOIN AlbumInfo pa ON pa.AlbumGUID = p.ParentGUID
    WHERE up.depth < 64 AND p.ParentGUID <> ?3 AND p.ParentGUID <> ''),
tops(start, top) AS (
    SELECT u.start, u.cur FROM up u
    WHERE u.depth BETWEEN 1 AND 63 AND u.depth = (SELECT MAX(v.depth) FROM up v WHERE v.start = u.start)),
carriers(AlbumGUID, CarrierGUID) AS (
    SELECT s.AlbumGUID,
        CASE WHEN EXISTS (SELECT 1 FROM AParent r WHERE r.ChildGUID = s.AlbumGUID AND r.ParentGUID = ?3)
             THEN s.AlbumGUID ELSE (SELECT t.top FROM tops t WHERE t.start = s.AlbumGUID) END
    FROM seeds s),
facts(AlbumGUID, IsPublic, IsPrivate, Granted, Downloads) AS (
    SELECT a.AlbumGUID, a.AlbumTypeFlag = '0002', a.AlbumTypeFlag = '0003',
        COALESCE(?2 <> '' AND ca.AlbumTypeFlag = '0003' AND EXISTS (
            SELECT 1 FROM APermit pm WHERE pm.AlbumGUID = ca.AlbumGUID AND (
                (COALESCE(pm.IsGroup, 0) = 0 AND pm.PermitGUID = ?2)
                OR (COALESCE(pm.IsGroup, 0) <> 0 AND EXISTS (
                    SELECT 1 FROM GroupToContainedContacts g
                    WHERE g.GroupGUID = pm.PermitGUID AND g.UserGUID = ?2)))), 0),
        COALESCE(a.AllowDownloads, 0) <> 0
    FROM carriers c JOIN AlbumInfo a ON a.AlbumGUID = c.AlbumGUID
    LEFT JOIN AlbumInfo ca ON ca.AlbumGUID = c.CarrierGUID)
)";

// The four PeerAccess columns over the holding albums `fa` of one file.
constexpr const char* kFileFacts = R"(
    COALESCE(MAX(fa.IsPublic), 0), COALESCE(MAX(fa.Granted), 0),
    COALESCE(MAX(fa.IsPublic AND fa.Downloads), 0), COALESCE(MAX(fa.IsPrivate AND fa.Granted AND fa.Downloads), 0)
)";

const std::string& AlbumSql()
{
    static const std::string sql = std::string("WITH RECURSIVE seeds(AlbumGUID) AS (SELECT ?1),") + kFacts +
                                   "SELECT a.*, COALESCE(f.IsPublic, 0), COALESCE(f.IsPrivate AND f.Granted, 0) "
                                   "FROM AlbumInfo a LEFT JOIN facts f ON f.AlbumGUID = a.AlbumGUID "
                                   "WHERE a.AlbumGUID = ?1";
    return sql;
}

const std::string& AlbumFilesSql()
{
    static const std::string sql =
        std::string("WITH RECURSIVE seeds(AlbumGUID) AS ("
                    "SELECT DISTINCT h.AlbumGUID FROM AlbumToFiles m JOIN AlbumToFiles h ON h.FileGUID = m.FileGUID "
                    "WHERE m.AlbumGUID = ?1),") +
        kFacts + "SELECT fi.*," + kFileFacts +
        "FROM AlbumToFiles m JOIN FileInfo fi ON fi.FileGUID = m.FileGUID "
        "JOIN AlbumToFiles h ON h.FileGUID = m.FileGUID LEFT JOIN facts fa ON fa.AlbumGUID = h.AlbumGUID "
        "WHERE m.AlbumGUID = ?1 GROUP BY m.rowid ORDER BY m.rowid";
    return sql;
}

const std::string& FileSql()
{
    static const std::string sql =
        std::string("WITH RECURSIVE seeds(AlbumGUID) AS (SELECT DISTINCT AlbumGUID FROM AlbumToFiles WHERE FileGUID = ?1),") +
        kFacts + "SELECT fi.*," + kFileFacts +
        "FROM FileInfo fi LEFT JOIN AlbumToFiles h ON h.FileGUID = fi.FileGUID "
        "LEFT JOIN facts fa ON fa.AlbumGUID = h.AlbumGUID WHERE fi.FileGUID = ?1 GROUP BY fi.FileGUID";
    return sql;
}

// The four facts that follow the file's columns in a row.
PeerAccess FileFacts(CDBQuery& query, int first)
{
    PeerAccess access;
    access.inPublic = query.CursorInt(first) != 0;
    access.inGrantedPrivate = query.CursorInt(first + 1) != 0;
    access.publicDownloads = query.CursorInt(first + 2) != 0;
    access.privateDownloads = query.CursorInt(first + 3) != 0;
    return access;
}

// A local file brought in step with the disk as an album listing does: false
// when it is gone and was purged.
bool KeepLocalFile(CT_FileInfo& record)
{
    if (!record.IsLocalFile.IsSet())
        return true;
    int rewritten = 0;
    return DB_RefreshFileIfChanged(&record, &rewritten) || !DB_PurgeFileNow(&record);
}

} // namespace

PeerAccessQuery::PeerAccessQuery(std::string senderGuid) : m_sender(std::move(senderGuid)) {}

bool PeerAccessQuery::ReadAlbum(const std::string& albumGuid, bool withFiles, Album& album)
{
    album = Album{};
    const std::unique_ptr<CDBQuery> query = DB_NewMainQuery();
    if (!query || !query->OpenCursorWith(AlbumSql(), {albumGuid, m_sender, kAlbumRootGuid}))
        return false;
    auto record = std::make_unique<CT_AlbumInfo>();
    bool end = false;
    if (!query->ReadRecord(*record, &end))
        return false;
    if (end)
        return true;
    const int facts = record->GetFieldCount();
    album.access.inPublic = query->CursorInt(facts) != 0;
    album.access.inGrantedPrivate = query->CursorInt(facts + 1) != 0;
    album.record = std::move(record);
    return !withFiles || ReadFiles(*query, albumGuid, album.files);
}

bool PeerAccessQuery::ReadFiles(CDBQuery& query, const std::string& albumGuid, std::vector<File>& files)
{
    if (!query.OpenCursorWith(AlbumFilesSql(), {albumGuid, m_sender, kAlbumRootGuid}))
        return false;
    const int facts = CT_FileInfo().GetFieldCount();
    for (;;) {
        auto record = std::make_unique<CT_FileInfo>();
        bool end = false;
        if (!query.ReadRecord(*record, &end))
            return false;
        if (end)
            break;
        files.push_back(File{std::move(record), FileFacts(query, facts)});
    }
    // The cursor is done before any file is rewritten or purged.
    std::erase_if(files, [](const File& file) { return !KeepLocalFile(*file.record); });
    return true;
}

bool PeerAccessQuery::ReadFile(const std::string& fileGuid, File& file)
{
    file = File{};
    const std::unique_ptr<CDBQuery> query = DB_NewMainQuery();
    if (!query || !query->OpenCursorWith(FileSql(), {fileGuid, m_sender, kAlbumRootGuid}))
        return false;
    auto record = std::make_unique<CT_FileInfo>();
    bool end = false;
    if (!query->ReadRecord(*record, &end))
        return false;
    if (!end) {
        file.access = FileFacts(*query, record->GetFieldCount());
        file.record = std::move(record);
    }
    return true;
}

std::optional<PeerAccessQuery::Album> DB_ReadAlbumForPeer(const std::string& albumGuid, const std::string& senderGuid,
                                                          bool withFiles)
{
    std::optional<std::optional<PeerAccessQuery::Album>> read = DB_Call([&]() -> std::optional<PeerAccessQuery::Album> {
        PeerAccessQuery::Album album;
        if (albumGuid.empty() || !PeerAccessQuery(senderGuid).ReadAlbum(albumGuid, withFiles, album))
            return std::nullopt;
        return album;
    });
    return read ? std::move(*read) : std::nullopt;
}

std::optional<std::vector<PeerAccessQuery::File>> DB_ReadFilesForPeer(const std::vector<std::string>& fileGuids,
                                                                      const std::string& senderGuid)
{
    return DB_Call([&] {
        PeerAccessQuery query(senderGuid);
        std::vector<PeerAccessQuery::File> files(fileGuids.size());
        for (std::size_t i = 0; i < fileGuids.size(); ++i) {
            if (!fileGuids[i].empty() && !query.ReadFile(fileGuids[i], files[i]))
                files[i] = PeerAccessQuery::File{};
        }
        return files;
    });
}
