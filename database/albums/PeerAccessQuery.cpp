/*
 * Reads, with one SQL statement per question, what the albums around a file or an album grant one
 * sender, so that PeerAccess can decide from plain flags. The four statements share the facts
 * clauses and the same parameters: ?1 is the album or file asked about, ?2 the sender, ?3 the
 * tree's root. The class works on an open database, and the DB_ functions at the end wrap it in
 * one DB_Call each. Listing an album's files also checks the local ones against the disk and may
 * rewrite or purge them, while reading a single file takes its row as stored.
 */
#include "database/albums/PeerAccessQuery.h"

#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LocalPathCmds.h"
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

#include <sys/stat.h>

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

// A file's columns in the order of PeerAccessQuery::File, then the four
// PeerAccess facts over the albums `fa` holding it.
constexpr const char* kFileColumns = R"(
    fi.FileGUID, fi.PathGUID, fi.Name, fi.Type, fi.Date, fi.ContentTypeFlag, fi.Description, fi.Size, fi.ResX,
    fi.ResY, fi.Rotation, fi.DecodeState, fi.MediaDuration, fi.MediaBitrate, fi.IsLocalFile,
    COALESCE(MAX(fa.IsPublic), 0), COALESCE(MAX(fa.Granted), 0),
    COALESCE(MAX(fa.IsPublic AND fa.Downloads), 0), COALESCE(MAX(fa.IsPrivate AND fa.Granted AND fa.Downloads), 0)
)";

// Gives the album's own columns followed by two facts, which ReadAlbum finds by the record's field
// count. For an album C inside B inside A, with A directly below the root, the walk yields C at
// depth 0, B at 1 and A at 2. It stops there, so A is the carrier and its permission rows decide
// for C.
const std::string& AlbumSql()
{
    static const std::string sql = std::string("WITH RECURSIVE seeds(AlbumGUID) AS (SELECT ?1),") + kFacts +
                                   "SELECT a.*, COALESCE(f.IsPublic, 0), COALESCE(f.IsPrivate AND f.Granted, 0) "
                                   "FROM AlbumInfo a LEFT JOIN facts f ON f.AlbumGUID = a.AlbumGUID "
                                   "WHERE a.AlbumGUID = ?1";
    return sql;
}

} // namespace

// Here m is a file's link in the album asked about and h runs over the links of that file in every
// album, so access is judged over all of them. A file listed in an ordinary album that also sits
// in a public one therefore comes out as public. Grouping by m.rowid folds those h rows back into
// one row per link, in link order.
const std::string& PeerAccessQuery::AlbumFilesSql()
{
    static const std::string sql =
        std::string("WITH RECURSIVE seeds(AlbumGUID) AS ("
                    "SELECT DISTINCT h.AlbumGUID FROM AlbumToFiles m JOIN AlbumToFiles h ON h.FileGUID = m.FileGUID "
                    "WHERE m.AlbumGUID = ?1),") +
        kFacts + "SELECT" + kFileColumns +
        "FROM AlbumToFiles m JOIN FileInfo fi ON fi.FileGUID = m.FileGUID "
        "JOIN AlbumToFiles h ON h.FileGUID = m.FileGUID LEFT JOIN facts fa ON fa.AlbumGUID = h.AlbumGUID "
        "WHERE m.AlbumGUID = ?1 GROUP BY m.rowid ORDER BY m.rowid";
    return sql;
}

namespace {

// The left joins keep a file that is in no album: it still yields its row, with all four facts 0.
// An unknown FileGUID yields no row.
const std::string& FileSql()
{
    static const std::string sql =
        std::string("WITH RECURSIVE seeds(AlbumGUID) AS (SELECT DISTINCT AlbumGUID FROM AlbumToFiles WHERE FileGUID = ?1),") +
        kFacts + "SELECT" + kFileColumns +
        "FROM FileInfo fi LEFT JOIN AlbumToFiles h ON h.FileGUID = fi.FileGUID "
        "LEFT JOIN facts fa ON fa.AlbumGUID = h.AlbumGUID WHERE fi.FileGUID = ?1 GROUP BY fi.FileGUID";
    return sql;
}

// One row per link instead of the folded facts of FileSql. A grant counts here only when the album
// itself is private; FileSql also counts one that a sub-album of another type gets from its
// private carrier.
const std::string& HoldingAlbumsSql()
{
    static const std::string sql =
        std::string("WITH RECURSIVE seeds(AlbumGUID) AS (SELECT DISTINCT AlbumGUID FROM AlbumToFiles WHERE FileGUID = ?1),") +
        kFacts +
        "SELECT h.AlbumGUID, COALESCE(fa.IsPublic, 0), COALESCE(fa.IsPrivate AND fa.Granted, 0) "
        "FROM AlbumToFiles h LEFT JOIN facts fa ON fa.AlbumGUID = h.AlbumGUID WHERE h.FileGUID = ?1 ORDER BY h.rowid";
    return sql;
}

// The row the cursor stands on, in kFileColumns' order.
PeerAccessQuery::File ReadFileRow(CDBQuery& query)
{
    // The indexes are positions in kFileColumns, so a column inserted there shifts all that
    // follow; the four facts sit at 15 to 18.
    PeerAccessQuery::File file;
    file.fileGuid = query.CursorText(0);
    file.pathGuid = query.CursorText(1);
    file.name = query.CursorText(2);
    file.type = query.CursorText(3);
    file.date = query.CursorText(4);
    file.contentTypeFlag = query.CursorText(5);
    file.description = query.CursorText(6);
    file.size = query.CursorInt64(7);
    file.resX = query.CursorInt(8);
    file.resY = query.CursorInt(9);
    file.rotation = query.CursorInt(10);
    file.decodeState = query.CursorInt(11);
    file.mediaDuration = query.CursorInt(12);
    file.mediaBitrate = query.CursorInt(13);
    file.isLocalFile = query.CursorInt(14) != 0;
    file.access.inPublic = query.CursorInt(15) != 0;
    file.access.inGrantedPrivate = query.CursorInt(16) != 0;
    file.access.publicDownloads = query.CursorInt(17) != 0;
    file.access.privateDownloads = query.CursorInt(18) != 0;
    return file;
}

} // namespace

PeerAccessQuery::PeerAccessQuery(CLiveDB& database, std::string senderGuid)
    : m_database(database), m_sender(std::move(senderGuid))
{
}

// False means that a read failed. An album without a row gives true with a null record, so callers
// must test the record as well.
bool PeerAccessQuery::ReadAlbum(const std::string& albumGuid, bool withFiles, Album& album)
{
    album = Album{};
    const std::unique_ptr<CDBQuery> query = m_database.NewQuery();
    if (!query || !query->OpenCursorWith(AlbumSql(), {albumGuid, m_sender, kAlbumRootGuid}))
        return false;
    auto record = std::make_unique<CT_AlbumInfo>();
    bool end = false;
    if (!query->ReadRecord(*record, &end))
        return false;
    if (end)
        return true;
    // The facts follow the a.* columns: with 20 fields in the record they would be columns 20 and
    // 21. They must be read before ReadFiles opens its own cursor on the same query.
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
    bool failed = false;
    while (query.NextRow(&failed))
        files.push_back(ReadFileRow(query));
    // The rows read before the failure stay in the vector; false tells the caller not to use them.
    if (failed)
        return false;
    // The cursor is done before any file is rewritten or purged.
    std::erase_if(files, [this](File& file) { return !KeepLocalFile(file); });
    return true;
}

// Tells whether a listed file stays in the listing, bringing its date, size and dimensions up to
// date on the way. Files not marked local are kept unchecked.
bool PeerAccessQuery::KeepLocalFile(File& file)
{
    if (!file.isLocalFile)
        return true;
    auto folder = m_folders.find(file.pathGuid);
    if (folder == m_folders.end()) {
        std::string path;
        // A failed lookup is remembered as an empty path, so each folder is looked up once per
        // query object, found or not.
        if (!DB_GetFolderForPathGuid(file.pathGuid, path))
            path.clear();
        folder = m_folders.emplace(file.pathGuid, std::move(path)).first;
    }
    // A file whose folder is not known is neither refreshed nor purged.
    if (folder->second.empty())
        return true;
    // Most files are as they were: their date says so without a record.
    struct stat attributes {};
    // The folder path is joined to the name as it is, so it must end with its separator. A file
    // that cannot be statted falls through to the refresh below, as one with a different date
    // does.
    if (::stat((folder->second + file.name).c_str(), &attributes) == 0
        && FormatUtcTimestamp(static_cast<std::int64_t>(attributes.st_mtime)) == file.date)
        return true;
    CT_FileInfo record;
    record.FileGUID.SetValue(file.fileGuid);
    record.PathGUID.SetValue(file.pathGuid);
    record.Name.SetValue(file.name);
    record.Date.SetValue(file.date);
    record.Size.SetValue(file.size);
    record.ResX.SetValue(file.resX);
    record.ResY.SetValue(file.resY);
    int rewritten = 0;
    // When the refresh answers false the file is purged, and it leaves the listing only if the
    // purge reports success; otherwise it stays with its old values.
    if (!DB_RefreshFileIfChanged(&record, &rewritten))
        return !DB_PurgeFileNow(&record);
    // The listing was read before the refresh, so the values in the record are copied back into
    // it.
    file.date = record.Date.GetValue();
    file.size = record.Size.GetValue();
    file.resX = record.ResX.GetValue();
    file.resY = record.ResY.GetValue();
    return true;
}

// An unknown file is no failure: the result is true with a default File, whose access flags are
// all off.
bool PeerAccessQuery::ReadFile(const std::string& fileGuid, File& file)
{
    file = File{};
    const std::unique_ptr<CDBQuery> query = m_database.NewQuery();
    if (!query || !query->OpenCursorWith(FileSql(), {fileGuid, m_sender, kAlbumRootGuid}))
        return false;
    bool failed = false;
    if (query->NextRow(&failed))
        file = ReadFileRow(*query);
    return !failed;
}

// On failure the vector may hold part of the albums, so it counts only when the result is true.
bool PeerAccessQuery::ReadHoldingAlbums(const std::string& fileGuid, std::vector<HoldingAlbum>& albums)
{
    albums.clear();
    const std::unique_ptr<CDBQuery> query = m_database.NewQuery();
    if (!query || !query->OpenCursorWith(HoldingAlbumsSql(), {fileGuid, m_sender, kAlbumRootGuid}))
        return false;
    bool failed = false;
    while (query->NextRow(&failed))
        albums.push_back({query->CursorText(0), query->CursorInt(1) != 0, query->CursorInt(2) != 0});
    return !failed;
}

// An empty optional covers an empty GUID, a failed read and a command that could not run. An album
// that does not exist comes back as a value with a null record.
std::optional<PeerAccessQuery::Album> DB_ReadAlbumForPeer(const std::string& albumGuid, const std::string& senderGuid,
                                                          bool withFiles)
{
    auto read = DB_Call([&](CLiveDB& database) -> std::optional<PeerAccessQuery::Album> {
        PeerAccessQuery::Album album;
        if (albumGuid.empty() || !PeerAccessQuery(database, senderGuid).ReadAlbum(albumGuid, withFiles, album))
            return std::nullopt;
        return album;
    });
    return read ? std::move(*read) : std::nullopt;
}

// Results keep the order and number of the GUIDs asked for. An empty GUID, an unknown file or a
// failed read leaves a default entry at its place, which grants nothing, so one bad file does not
// spoil the rest.
std::optional<std::vector<PeerAccessQuery::File>> DB_ReadFilesForPeer(const std::vector<std::string>& fileGuids,
                                                                      const std::string& senderGuid)
{
    return DB_Call([&](CLiveDB& database) {
        PeerAccessQuery query(database, senderGuid);
        std::vector<PeerAccessQuery::File> files(fileGuids.size());
        for (std::size_t i = 0; i < fileGuids.size(); ++i) {
            if (!fileGuids[i].empty() && !query.ReadFile(fileGuids[i], files[i]))
                files[i] = PeerAccessQuery::File{};
        }
        return files;
    });
}

// Collects the file's row, its path and the albums holding it in one command, so the three belong
// together. A failed read of the row or the albums gives nothing, while an empty GUID or an
// unknown file gives an Upload without path or albums.
std::optional<PeerAccessQuery::Upload> DB_ReadFileForUpload(const std::string& fileGuid,
                                                            const std::string& senderGuid)
{
    std::optional<std::optional<PeerAccessQuery::Upload>> read =
        DB_Call([&](CLiveDB& database) -> std::optional<PeerAccessQuery::Upload> {
            PeerAccessQuery query(database, senderGuid);
            PeerAccessQuery::Upload upload;
            if (fileGuid.empty())
                return upload;
            if (!query.ReadFile(fileGuid, upload.file))
                return std::nullopt;
            if (!upload.file.Known())
                return upload;
            CGetFilenameFromGuidCmd path(fileGuid, &upload.path);
            // A missing path does not fail the call: it is left empty, and the albums are still
            // read.
            if (path.Execute(database) == 0)
                upload.path.clear();
            if (!query.ReadHoldingAlbums(fileGuid, upload.albums))
                return std::nullopt;
            return upload;
        });
    // The outer optional is empty when the command did not run, the inner one when a read failed;
    // the caller sees both as nothing.
    return read ? std::move(*read) : std::nullopt;
}
