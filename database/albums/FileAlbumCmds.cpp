/*
 * Reads and writes FileInfo rows and AlbumToFiles links, one command per task, against the
 * database handed to Execute. Commands are also built inside one another: the update-or-add looks
 * the row up with the plain read, then hands over to an add or an update. The album listings that
 * look at the disk finish reading rows before StaysListed checks them, because a purge writes to
 * the database. Results go straight into the caller's objects, which must outlive Execute and may
 * be partly filled when it answers 0.
 */
#include "database/albums/FileAlbumCmds.h"

#include "core/live/BaseCollection.h"
#include "core/live/FilePtrList.h"
#include "core/live/LiveObject.h"
#include "core/text/StringList.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/files/FileObjectMaker.h"
#include "database/files/FileRecordCmds.h"
#include "database/tables/GuidCache.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The FileGUID of a link whose file could not be named.
constexpr char kUnknownFile[] = "<UNKNOWN>";

void SetFlag(int* flag, int value)
{
    if (flag)
        *flag = value;
}

// Brings a listed file's record in step with the disk; false when the file
// was purged. Purged only when its folder is there and the file is not: a
// file on a disk that is not mounted now, or whose folder row is missing,
// stays in its albums and in the listing.
bool StaysListed(CT_FileInfo& record, int* changed)
{
    if (!record.IsLocalFile.IsSet())
        return true;
    int rewritten = 0;
    if (DB_RefreshFileIfChanged(&record, &rewritten)) {
        if (rewritten)
            SetFlag(changed, 1);
        return true;
    }
    // Only a purge that answers true takes the file off the listing; otherwise it stays and the
    // changed flag is left alone.
    if (!DB_PurgeFileNow(&record))
        return true;
    SetFlag(changed, 1);
    return false;
}

} // namespace

CGetFileInfoCmd::CGetFileInfoCmd(std::string fileGuid, CT_FileInfo* record)
    : m_fileGuid(std::move(fileGuid)), m_record(record)
{
}

int CGetFileInfoCmd::Execute(CLiveDB& database)
{
    if (!m_record || m_fileGuid.empty())
        return 0;
    // Success here means that the select ran, not that a row was found, so a caller that needs the
    // difference compares the record's FileGUID afterwards.
    return database.SelectOne(*m_record, &m_record->FileGUID, m_fileGuid) ? 1 : 0;
}

CUpdateOrAddFileCmd::CUpdateOrAddFileCmd(const CT_FileInfo* record, int addFlag)
    : m_record(record), m_addFlag(addFlag)
{
}

int CUpdateOrAddFileCmd::Execute(CLiveDB& database)
{
    if (!m_record)
        return 0;
    const std::string fileGuid = m_record->FileGUID.GetValue();
    if (fileGuid.empty())
        return 0;
    CT_FileInfo stored;
    CGetFileInfoCmd lookup(fileGuid, &stored);
    (void)lookup.Execute(database);
    // The GUID read back decides, because the lookup also answers 1 without a match; stored starts
    // empty and stays so when no row has the GUID.
    if (stored.FileGUID.GetValue().empty()) {
        CAddFileCmd add(m_record, m_addFlag);
        return add.Execute(database) ? 1 : 0;
    }
    CUpdateFileCmd update(m_record);
    return update.Execute(database) ? 1 : 0;
}

CFetchFilesInPathGuidCmd::CFetchFilesInPathGuidCmd(std::string pathGuid, CFilePtrList* files)
    : m_pathGuid(std::move(pathGuid)), m_files(files)
{
}

int CFetchFilesInPathGuidCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    if (!m_files || m_pathGuid.empty())
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    const CT_FileInfo columns;
    if (!query || !query->Select(columns, &columns.PathGUID, m_pathGuid))
        return 0;
    for (;;) {
        auto record = std::make_unique<CT_FileInfo>();
        bool endOfData = false;
        if (!query->ReadRecord(*record, &endOfData))
            return 0;
        if (endOfData)
            return 1;
        // The record is still owned here until SetAt succeeds, so a refused one is freed on
        // return; those entered earlier stay with the map.
        if (!m_files->SetAt(record->Name.GetValue(), record.get()))
            return 0;
        (void)record.release(); // the map's owner frees it now
    }
}

CFetchFilesInAlbumCmd::CFetchFilesInAlbumCmd(std::string albumGuid, CBaseCollection* collection, int* changed)
    : m_albumGuid(std::move(albumGuid)), m_collection(collection), m_changed(changed)
{
}

CFetchFilesInAlbumCmd::CFetchFilesInAlbumCmd(std::string albumGuid, CGuidCache* guids, int* changed)
    : m_albumGuid(std::move(albumGuid)), m_map(guids), m_changed(changed)
{
}

CFetchFilesInAlbumCmd::CFetchFilesInAlbumCmd(std::string albumGuid, CFStringList* list, int maxCount,
                                             int* changed)
    : m_albumGuid(std::move(albumGuid)), m_list(list), m_maxCount(maxCount), m_changed(changed)
{
}

CFetchFilesInAlbumCmd::CFetchFilesInAlbumCmd(std::string albumGuid,
                                             std::vector<std::unique_ptr<CLiveContainerObject>>* objects,
                                             int* changed)
    : m_albumGuid(std::move(albumGuid)), m_objects(objects), m_changed(changed)
{
}

int CFetchFilesInAlbumCmd::Execute(CLiveDB& database)
{
    const MainNestedTransaction bracket(database);
    // Cleared before the inputs are checked, so the caller's flag is valid after a refused call
    // too.
    SetFlag(m_changed, 0);
    // Each constructor sets one target, so a null passed for it leaves all four null and is
    // refused here.
    if ((!m_collection && !m_objects && !m_map && !m_list) || m_albumGuid.empty())
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    CT_AlbumToFiles link;
    if (!query)
        return 0;
    if (m_collection || m_objects) {
        // A link whose file could not be named is dropped, not listed.
        if (!query->SelectOne2(link, &link.AlbumGUID, &link.FileGUID, m_albumGuid, kUnknownFile))
            return 0;
        // The link takes this GUID only when such a row exists, as a select without a match leaves
        // it empty. The delete names no album, so it is not limited to this one.
        if (link.FileGUID.GetValue() == kUnknownFile) {
            DB_DeleteAlbumLinksOfFileNow(database, kUnknownFile);
            SetFlag(m_changed, 1);
        }
        return FillCollection(*query);
    }
    // The map and list forms take the GUIDs from the links alone: no FileInfo row is read and no
    // disk is looked at.
    if (!query->Select(link, &link.AlbumGUID, m_albumGuid))
        return 0;
    int appended = 0;
    for (;;) {
        bool endOfData = false;
        if (!query->ReadRecord(link, &endOfData))
            return 0;
        if (endOfData)
            return 1;
        const std::string fileGuid = link.FileGUID.GetValue();
        // Skipped before the count goes up, so a dropped link does not use up a place in the list.
        if (fileGuid == kUnknownFile) {
            DB_DeleteAlbumLinksOfFileNow(database, kUnknownFile);
            SetFlag(m_changed, 1);
            continue;
        }
        if (m_list) {
            // The limit is tested once a further usable link has been read: with a limit of 2, the
            // third one ends the loop with 1 and is not added, and a limit of 0 adds nothing.
            if (appended >= m_maxCount)
                return 1;
            (void)m_list->Add(fileGuid);
            ++appended;
            continue;
        }
        if (!m_map->Set(fileGuid, std::string()))
            return 0;
    }
}

int CFetchFilesInAlbumCmd::FillCollection(CDBQuery& query)
{
    // Without a maker no object could be built, so this ends before the read and before
    // notification is touched.
    IFileObjectMaker* const maker = GetFileObjectMaker();
    if (!maker)
        return 0;
    // The album's files in one read, in the order of its links.
    if (!query.OpenCursorWith("SELECT FileInfo.* FROM AlbumToFiles JOIN FileInfo ON FileInfo.FileGUID = "
                              "AlbumToFiles.FileGUID WHERE AlbumToFiles.AlbumGUID = ? ORDER BY AlbumToFiles.rowid",
                              {m_albumGuid}))
        return 0;
    // The inner join leaves out links whose file has no FileInfo row. The rows are gathered first
    // so that no cursor is being read when StaysListed purges.
    std::vector<std::unique_ptr<CT_FileInfo>> records;
    for (;;) {
        auto record = std::make_unique<CT_FileInfo>();
        bool endOfData = false;
        if (!query.ReadRecord(*record, &endOfData))
            return 0;
        if (endOfData)
            break;
        records.push_back(std::move(record));
    }
    // One added event for the whole album, fired when notification is back on.
    // Local files are brought in step with the disk once the read is done.
    if (m_collection)
        m_collection->SetNotify(false);
    // Nothing in this loop may return early, since the collection would be left with notification
    // off.
    for (std::unique_ptr<CT_FileInfo>& record : records) {
        if (!StaysListed(*record, m_changed))
            continue;
        // Copied out first, because the record is moved into the maker by the same call that takes
        // the GUID.
        const std::string fileGuid = record->FileGUID.GetValue();
        std::unique_ptr<CLiveContainerObject> object = maker->MakeFileObject(fileGuid.c_str(), std::move(record));
        if (m_objects)
            m_objects->push_back(std::move(object));
        else
            (void)AddLiveObject(*m_collection, std::move(object));
    }
    if (m_collection) {
        m_collection->SetNotify(true);
        m_collection->NotifyLoaded();
    }
    return 1;
}

CAlbumHasFilesCmd::CAlbumHasFilesCmd(std::string albumGuid, bool* hasFiles)
    : m_albumGuid(std::move(albumGuid)), m_hasFiles(hasFiles)
{
}

int CAlbumHasFilesCmd::Execute(CLiveDB& database)
{
    if (!m_hasFiles)
        return 0;
    *m_hasFiles = false;
    // No album is a valid question with the answer no: 1 with the flag false.
    if (m_albumGuid.empty())
        return 1;
    const MainNestedTransaction bracket(database);
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    if (!query)
        return 0;
    // A page of files is read whole before any is checked against the disk,
    // since a purge writes while the cursor would still be open; the next
    // page starts after the last link read, so purged links shift nothing.
    constexpr std::size_t kPage = 16;
    // The rowid is selected after the file's columns so that paging can go on from it; the
    // position is bound as text and the CAST makes the comparison numeric.
    static const std::string pageSql =
        "SELECT FileInfo.*, AlbumToFiles.rowid FROM AlbumToFiles JOIN FileInfo ON FileInfo.FileGUID = "
        "AlbumToFiles.FileGUID WHERE AlbumToFiles.AlbumGUID = ? AND AlbumToFiles.rowid > CAST(? AS INTEGER) "
        "ORDER BY AlbumToFiles.rowid LIMIT " + std::to_string(kPage);
    // Below the rowids SQLite hands out by itself, so the first page starts at the first link.
    std::int64_t after = -1;
    for (;;) {
        if (!query->OpenCursorWith(pageSql, {m_albumGuid, std::to_string(after)}))
            return 0;
        std::vector<std::unique_ptr<CT_FileInfo>> page;
        for (;;) {
            auto record = std::make_unique<CT_FileInfo>();
            bool endOfData = false;
            if (!query->ReadRecord(*record, &endOfData))
                return 0;
            if (endOfData)
                break;
            // Columns count from 0, so the index equal to the record's field count is the rowid
            // just behind them. This holds only while the record has a field for each FileInfo
            // column.
            after = query->CursorInt64(record->GetFieldCount());
            page.push_back(std::move(record));
        }
        for (const std::unique_ptr<CT_FileInfo>& record : page) {
            if (StaysListed(*record, nullptr)) {
                *m_hasFiles = true;
                return 1;
            }
        }
        // A short page is the last. With 40 files that are all purged the pages hold 16, 16 and 8,
        // and the 8 ends the search; with 32 a third, empty page does.
        if (page.size() < kPage)
            return 1;
    }
}

CIsFileInAlbumCmd::CIsFileInAlbumCmd(std::string albumGuid, std::string fileGuid, CT_AlbumToFiles* link)
    : m_albumGuid(std::move(albumGuid)), m_fileGuid(std::move(fileGuid)), m_link(link)
{
}

int CIsFileInAlbumCmd::Execute(CLiveDB& database)
{
    if (!m_link)
        return 0;
    return database.SelectOne2(*m_link, &m_link->AlbumGUID, &m_link->FileGUID, m_albumGuid, m_fileGuid) ? 1
                                                                                                          : 0;
}

CGetFirstFileInAlbumCmd::CGetFirstFileInAlbumCmd(std::string albumGuid, CT_FileInfo* record)
    : m_albumGuid(std::move(albumGuid)), m_record(record)
{
}

int CGetFirstFileInAlbumCmd::Execute(CLiveDB& database)
{
    if (!m_record || m_albumGuid.empty())
        return 0;
    // Two queries are used because the links' cursor is still open when the file is read.
    const std::unique_ptr<CDBQuery> links = database.NewQuery();
    CT_AlbumToFiles link;
    if (!links || !links->Select(link, &link.AlbumGUID, m_albumGuid))
        return 0;
    bool endOfData = false;
    if (!links->ReadRecord(link, &endOfData) || endOfData)
        return 0; // an empty album leaves the caller's record as it was
    const std::unique_ptr<CDBQuery> files = database.NewQuery();
    if (!files)
        return 0;
    return files->SelectOne(*m_record, &m_record->FileGUID, link.FileGUID.GetValue()) ? 1 : 0;
}

CAddFileToAlbumCmd::CAddFileToAlbumCmd(std::string albumGuid, std::string fileGuid)
    : m_albumGuid(std::move(albumGuid)), m_fileGuid(std::move(fileGuid))
{
}

int CAddFileToAlbumCmd::Execute(CLiveDB& database)
{
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(m_albumGuid);
    link.FileGUID.SetValue(m_fileGuid);
    return database.Insert(link) ? 1 : 0;
}
