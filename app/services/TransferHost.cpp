/*
 * Carries out what the transfer side asks of the application: dropping a file from open
 * collections and search results, logging, naming contacts and storing a finished download.
 * Storing runs in a fixed order: measure the temporary file, find its album and record, compare
 * sizes, move it into the download folder, rewrite the record as a local file, import it, and show
 * it in the album if that is loaded.
 */
#include "app/services/TransferHost.h"

#include "app/services/SearchResultLookup.h"
#include "app/services/SearchService.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "database/albums/DownloadFiling.h"
#include "database/albums/ImportFilesCmd.h"
#include "database/files/FileObjectMaker.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "netcore/shared/NetworkApplication.h"
#include "transfers/DownloadFolderFile.h"
#include "ui/controls/LogWnd.h"
#include "ui/controls/LogWndHolder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// Adds the stored file's object to the album's collection when one is
// loaded; the record goes with it.
void ShowInOpenAlbum(const std::string& albumGuid, const std::string& fileGuid, std::unique_ptr<CT_FileInfo> record)
{
    const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance();
    auto* const album =
        dynamic_cast<CBaseCollection*>(collections ? collections->FindCollection(albumGuid.c_str()) : nullptr);
    IFileObjectMaker* const maker = GetFileObjectMaker();
    // Without a loaded album or an object maker nothing is added and the record is freed on
    // return; the import has already stored the file.
    if (album != nullptr && maker != nullptr)
        (void)AddLiveObject(*album, maker->MakeFileObject(fileGuid.c_str(), std::move(record)));
}

} // namespace

void CTransferHost::RemoveFileFromAllCollections(const std::string& fileGuid)
{
    if (const CLiveCollectionManager* const collections = CLiveCollectionManager::GetInstance())
        (void)collections->RemoveByKeyEverywhere(fileGuid.c_str());
}

void CTransferHost::RemoveFromSearchResults(const std::string& fileGuid)
{
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->RemoveFromSearchResults(fileGuid);
}

void CTransferHost::LogWindow(const std::string& line)
{
    m_responses.Log(line);
}

std::string CTransferHost::GetContactDisplayName(const std::string& peerGuid)
{
    return m_responses.GetContactDisplayName(peerGuid);
}

bool CTransferHost::StoreCompletedDownload(const std::string& fileGuid, const std::string& tempPath)
{
    std::error_code error;
    // The error_code form makes a missing file end in false instead of an exception.
    const std::uintmax_t size = std::filesystem::file_size(tempPath, error);
    if (error)
        return false;
    std::optional<DownloadFiling> filing = DB_ReadDownloadFiling(fileGuid);
    if (!filing || filing->albumGuid.empty())
        return false;
    if (!filing->record) {
        // A search hit: its record lives only in the search albums, and the
        // directory told no size to hold the file to.
        auto hit = std::make_unique<CT_FileInfo>();
        const ISearchResultLookup* const search = CurrentInstance<ISearchResultLookup>::Get();
        if (!search || !search->FindSearchResultRecord(fileGuid, *hit))
            return false;
        // Makes the size check below pass for a hit, and records the real size.
        hit->Size.SetValue(static_cast<std::int64_t>(size));
        filing->record = std::move(hit);
    }
    // The cast turns a negative stored size into a huge number, which cannot match.
    if (static_cast<std::uintmax_t>(filing->record->Size.GetValue()) != size)
        return false;
    std::string folder;
    CLiveOption* const settings = GetUserSettings();
    if (!settings || !settings->GetStdString("DownloadDirectory", folder) || folder.empty())
        return false;
    // The error is not looked at here: the move below decides whether the folder can be used.
    std::filesystem::create_directories(folder, error);
    std::string finalPath;
    // The checks so far leave tempPath alone; once this succeeds the file is at finalPath, and a
    // later failure has to delete it there.
    if (!MoveIntoDownloadFolder(tempPath, folder, filing->record->Name.GetValue(), finalPath))
        return false;

    // The contact's record becomes that of a local file of this member; the
    // import gives it its own FileGUID and the folder's PathGUID.
    std::string machine;
    std::string client;
    (void)GetMachineAndLocalClientGUID(machine, client);
    // The record is filled in through this reference before its ownership moves into files, which
    // leaves filing->record null.
    CT_FileInfo& record = *filing->record;
    record.OwnerClientGUID.SetValue(client);
    record.OwnerMachineGUID.SetValue(machine);
    // The name is taken from finalPath, as the move may have changed it.
    record.Name.SetValue(std::filesystem::path(finalPath).filename().string());
    record.IsLocalFile.Set(true);
    record.DecodeState.SetValue(1);
    std::vector<ImportedFile> files;
    files.push_back({finalPath, std::move(filing->record)});
    const auto imported = DB_ImportFilesToAlbum(filing->albumGuid, files, nullptr, "");
    // One file went in, so front is its new FileGUID; an empty one counts as not imported.
    if (imported && !imported->front().empty()) {
        ShowInOpenAlbum(filing->albumGuid, imported->front(), std::move(files.front().record));
        return true;
    }
    // Not recorded: the download fails as a whole rather than leave a file
    // no album lists.
    std::filesystem::remove(finalPath, error);
    return false;
}
