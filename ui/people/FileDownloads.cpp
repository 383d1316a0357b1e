#include "ui/people/FileDownloads.h"

#include "app/services/SearchResultLookup.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/ContactFlags.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "ui/people/HistoryRecorder.h"
#include "ui/people/IFileDownloadQueue.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace {

using FileRecords = std::vector<std::unique_ptr<CT_FileInfo>>;

// The records of the files in order, null where a file has none. A file
// the database does not hold may be a search hit, whose record lives only
// in the search albums; the directory tells no download permission of a
// hit, so its owner's client is left to answer for it.
FileRecords ReadFileRecords(const std::vector<std::string>& fileGuids)
{
    std::optional<FileRecords> read = DB_Call([&fileGuids](CLiveDB& database) {
        FileRecords records;
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        for (const std::string& guid : fileGuids) {
            auto record = std::make_unique<CT_FileInfo>();
            const bool found = query && !guid.empty() && query->SelectOne(*record, &record->FileGUID, guid) &&
                               record->FileGUID.GetValue() == guid;
            records.push_back(found ? std::move(record) : nullptr);
        }
        return records;
    });
    FileRecords records = read ? std::move(*read) : FileRecords(fileGuids.size());
    const ISearchResultLookup* const search = CurrentInstance<ISearchResultLookup>::Get();
    for (std::size_t i = 0; search != nullptr && i < records.size(); ++i) {
        auto hit = std::make_unique<CT_FileInfo>();
        if (records[i] || fileGuids[i].empty() || !search->FindSearchResultRecord(fileGuids[i], *hit))
            continue;
        hit->CanDownload.Set(true);
        records[i] = std::move(hit);
    }
    return records;
}

bool QueueRecord(const CT_FileInfo* record)
{
    if (!record || record->IsLocalFile.IsSet())
        return false;
    CLiveObjectPtr<CLiveObject> object;
    object.Attach(FindContactObject(ResolveFileOwnerClient(*record).c_str()));
    const auto* contact = dynamic_cast<CLiveContactObject*>(object.get());
    const CT_ContactBaseInfo* owner = contact ? contact->GetTableRecord() : nullptr;
    if (!owner || owner->StatusFlag.GetValue() == kContactStatusOffline)
        return false;
    IFileDownloadQueue* const queue = CurrentInstance<IFileDownloadQueue>::Get();
    if (!queue)
        return false;
    const std::string fileGuid = record->FileGUID.GetValue();
    const std::string ownerGuid = owner->UserGUID.GetValue();
    queue->QueueDownload(fileGuid, ownerGuid, record->Name.GetValue());
    RecordFileDownloadHistory(fileGuid, ownerGuid);
    return true;
}

} // namespace

bool DownloadFiles(const std::vector<std::string>& fileGuids)
{
    const FileRecords records = ReadFileRecords(fileGuids);
    std::vector<const CT_FileInfo*> allowed;
    bool refused = false;
    for (const std::unique_ptr<CT_FileInfo>& record : records) {
        if (!record)
            continue;
        // A refused file costs only itself its download, not the files after it.
        if (!record->CanDownload.IsSet())
            refused = true;
        else
            allowed.push_back(record.get());
    }
    // The downloads start before any notice: a notice waits for the member,
    // the transfers do not.
    for (const CT_FileInfo* record : allowed)
        (void)QueueRecord(record);
    if (refused)
        (void)AskPrompt({IDS_DOWNLOADS_REFUSED, {}, std::string(), PromptKind::Notice});
    if (allowed.empty())
        return false;
    (void)AskPrompt({IDS_DOWNLOADS_QUEUED, {}, "ShowDownloadHelper", PromptKind::Notice});
    return true;
}

bool QueueFileDownload(const std::string& fileGuid)
{
    return QueueRecord(ReadFileRecords({fileGuid}).front().get());
}
