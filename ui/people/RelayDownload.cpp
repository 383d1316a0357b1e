/*
 * Fetches one picture from a web address and files it in a local album. RelayDownload drives the
 * helpers in a fixed order: download into a part file, move to the final name, check that it is a
 * picture, find the album or build its record, import both into the database, then update the live
 * albums. A step that fails after the download has begun, up to and including the import, removes
 * the file; after the import the file stays, even when the answer is false.
 */
#include "ui/people/RelayDownload.h"

#include "core/live/BaseCollection.h"
#include "core/runtime/Log.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "core/text/AsciiText.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/ImportFilesCmd.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/ContentType.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/PictureFiles.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/directory/VNCDataInterfaces.h"
#include "netcore/directory/HttpsTransport.h"
#include "transfers/DownloadFolderFile.h"
#include "ui/albums/FolderFiles.h"
#include "ui/albums/OwnAlbum.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace {

// The download's bytes into a file, refused past the cap so that the
// transfer stops there.
class CappedFileSink : public IVNCDataSink {
public:
    explicit CappedFileSink(const std::string& path) : m_file(path, std::ios::binary | std::ios::trunc) {}

    bool IsOpen() const { return m_file.is_open(); }
    int Write(const void* bytes, int length) override
    {
        // Negative lengths are refused before the cast: as an unsigned number -1 is the largest
        // value, and the sum could wrap round to below the cap. With 67104768 bytes written, a
        // block of 4096 just reaches kMaxRelayBytes and is taken; one more byte is refused.
        if (length < 0 || m_written + static_cast<std::uint64_t>(length) > kMaxRelayBytes)
            return 0;
        m_file.write(static_cast<const char*>(bytes), length);
        if (!m_file)
            return 0;
        m_written += static_cast<std::uint64_t>(length);
        return length;
    }
    bool Close()
    {
        // Buffered bytes may reach the disk only here, so a full disk can show as late as this. An
        // error from an earlier write still counts, as closing doesn't clear it.
        m_file.close();
        return !m_file.fail();
    }

private:
    std::ofstream m_file;
    std::uint64_t m_written = 0;
};

std::string RelayFolder()
{
    std::string folder;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString("RelayDirectory", folder);
    return folder;
}

bool RelayAlbumsOnline()
{
    std::uint32_t online = 1;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("RelayOnline", online);
    return online != 0;
}

void RemoveFile(const std::string& path)
{
    // With the error code remove doesn't throw; a failed delete changes nothing for the callers,
    // which return false anyway.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Into a hidden file of the folder first: the final name is taken only by
// a complete download.
bool DownloadRelayFile(const std::string& endpoint, const std::string& path)
{
    CappedFileSink sink(path);
    if (!sink.IsOpen())
        return false;
    PPL_LogPrint(1, "Downloading file from: %s", endpoint.c_str());
    const VNCResult result = UrlDownload(endpoint, &sink, nullptr);
    // Close stands first so that it runs whatever the download returned: Windows doesn't delete a
    // file that this stream still holds open, and only its result shows that the last bytes were
    // written.
    if (!sink.Close() || result != VNC_OK) {
        RemoveFile(path);
        return false;
    }
    return true;
}

struct RelayAlbum {
    std::string guid;
    std::string type;
};

// The first local album of the name.
std::optional<RelayAlbum> FindRelayAlbum(const std::string& albumName)
{
    return DB_Call([&albumName](CLiveDB& database) -> std::optional<RelayAlbum> {
               CT_AlbumInfo album;
               CGetNamedAlbumInfoCmd read(albumName, &album);
               // A row without a GUID or without the local flag counts as no album, and
               // RelayDownload then makes a new one.
               if (read.Execute(database) == 0 || album.AlbumGUID.GetValue().empty() || !album.AlbumIsLocal.IsSet())
                   return std::nullopt;
               return RelayAlbum{album.AlbumGUID.GetValue(), album.AlbumTypeFlag.GetValue()};
           })
        .value_or(std::nullopt);
}

std::unique_ptr<CT_AlbumInfo> NewRelayAlbum(const std::string& albumName, const std::string& machine,
                                            const std::string& client)
{
    auto album = std::make_unique<CT_AlbumInfo>();
    album->AlbumUserGUID.SetValue(client);
    album->AlbumMachineGUID.SetValue(machine);
    album->AlbumGUID.SetValue(CreateGuidString());
    // The code chosen here also decides how RelayDownload ends: "0002" passes IsSharedAlbumType,
    // "0000" does not.
    album->AlbumTypeFlag.SetValue(RelayAlbumsOnline() ? "0002" : "0000");
    album->AlbumRatingFlag.SetValue("0001");
    album->AlbumName.SetValue(albumName);
    album->AlbumAccessCount.SetValue(0);
    album->AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    album->AlbumIsLocal.Set(true);
    album->AlbumReadStatusFlag.SetValue("0001");
    return album;
}

std::unique_ptr<CT_FileInfo> RelayFileRecord(const std::string& path, const std::string& description,
                                             const std::string& machine, const std::string& client)
{
    int width = 0;
    int height = 0;
    int typeCode = 0;
    auto record = std::make_unique<CT_FileInfo>();
    // Both dimensions must be positive; a file that gives none gets no record, and RelayDownload
    // then deletes it.
    if (!GetImageDimensionsFull(path, width, height, typeCode) || width <= 0 || height <= 0
        || !ReadFileFacts(path, *record))
        return nullptr;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    record->OwnerClientGUID.SetValue(client);
    record->OwnerMachineGUID.SetValue(machine);
    record->DecodeState.SetValue(1);
    // Taken from the final path, so it includes any change made to keep the name unique. The
    // record can therefore be built only after the move.
    record->Name.SetValue(std::filesystem::path(path).filename().string());
    // On an error file_size returns the largest unsigned value, which the cast would turn into -1;
    // 0 is stored instead.
    record->Size.SetValue(error ? 0 : static_cast<std::int64_t>(size));
    record->Date.SetValue(GetUtcTimestampNow());
    record->Type.SetValue(ImageTypeCodeText(typeCode));
    record->IsLocalFile.Set(true);
    record->Rotation.SetValue(0);
    record->Description.SetValue(description);
    return record;
}

bool IsSharedAlbumType(const std::string& type)
{
    return type == "0002" || type == "0003";
}

} // namespace

bool RelayDownload(const std::string& fileName, const std::string& endpoint, const std::string& albumName,
                   const std::string& description)
{
    const std::string folder = RelayFolder();
    if (folder.empty() || albumName.empty() || !IsWebAddress(endpoint))
        return false;
    std::error_code error;
    // The error isn't looked at here: without the folder the part file can't be opened, and the
    // download fails there.
    std::filesystem::create_directories(folder, error);
    // Appended piece by piece: GCC 12 at -O3 takes "." + string for an overlapping copy.
    const std::string partName = std::string(".").append(CreateGuidString()).append(".part");
    const std::string partPath = (std::filesystem::path(folder) / partName).string();
    if (!DownloadRelayFile(endpoint, partPath))
        return false;
    std::string path;
    if (!MoveIntoDownloadFolder(partPath, folder, fileName, path)) {
        RemoveFile(partPath);
        return false;
    }
    std::string machine;
    std::string client;
    (void)GetMachineAndLocalClientGUID(machine, client);
    std::unique_ptr<CT_FileInfo> record = RelayFileRecord(path, description, machine, client);
    if (!record || machine.empty() || client.empty()) {
        RemoveFile(path); // no picture, or nobody to own it
        return false;
    }

    const std::optional<RelayAlbum> found = FindRelayAlbum(albumName);
    // Only a record in memory so far. The import below receives it together with the file, or null
    // when the album exists already.
    std::unique_ptr<CT_AlbumInfo> created = found ? nullptr : NewRelayAlbum(albumName, machine, client);
    // GUID and type are copied out now because created is moved away below.
    const std::string albumGuid = found ? found->guid : created->AlbumGUID.GetValue();
    const std::string albumType = found ? found->type : created->AlbumTypeFlag.GetValue();
    std::vector<ImportedFile> files;
    files.push_back({path, std::move(record)});
    const auto imported = DB_ImportFilesToAlbum(albumGuid, files, created.get(), kAlbumRootGuid);
    // One file went in, so the first entry is its result.
    if (!imported || imported->front().empty()) {
        // A file that no album lists would only fill the folder.
        RemoveFile(path);
        return false;
    }
    // A new album joins the live collection only after the import has succeeded, and its record is
    // handed over here.
    if (created) {
        if (CBaseCollection* const own = GetLocalAlbumManager()->GetCollection())
            (void)AddRecordObject<CLiveAlbumObject>(*own, std::move(created));
    }
    // For an album that isn't shared the work ends here, with the picture stored but no update
    // sent.
    if (!IsSharedAlbumType(albumType))
        return false;
    if (CT_AlbumInfo* const live = COwnAlbum(albumGuid).record())
        live->AlbumReadStatusFlag.SetValue("0001");
    // Stamped, shown again, written, and the contacts told of the new picture.
    (void)GetLocalAlbumManager()->UpdateAlbumByGuid(albumGuid, kAlbumUpdateEdit);
    return true;
}
