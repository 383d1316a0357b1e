/*
 * Brings a batch of scanned files into the database and reports back through the entries
 * themselves. Execute resolves the folder's PathGUID once, then AddFile takes each entry through
 * its FileGUID, the comparison with the stored row, the write if one is needed and the album link.
 * A file that fails keeps done at 0 and the loop goes on, so an answer of 1 does not mean that
 * every file was stored.
 */
#include "database/watched/WFAddFilesCmd.h"

#include "database/tables/ContentType.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/files/LocalPathCmds.h"
#include "database/tables/Tables.h"
#include "platform/NameFold.h"

#include <utility>

CWFAddFilesCmd::CWFAddFilesCmd(std::string folder, std::string albumGuid, std::string machineGuid,
                               std::string clientGuid, std::vector<WFFileEntry>* files)
    : m_folder(std::move(folder)),
      m_albumGuid(std::move(albumGuid)),
      m_machineGuid(std::move(machineGuid)),
      m_clientGuid(std::move(clientGuid)),
      m_files(files)
{
}

int CWFAddFilesCmd::Execute(CLiveDB& database)
{
    if (!m_files || m_folder.empty() || m_albumGuid.empty())
        return 0;
    const MainNestedTransaction level(database);
    std::string pathGuid;
    CGetPathGuidCmd folderGuid(m_folder, &pathGuid);
    if (!folderGuid.Execute(database) || pathGuid.empty())
        return 0;
    for (WFFileEntry& file : *m_files)
        AddFile(database, pathGuid, file);
    return 1;
}

void CWFAddFilesCmd::AddFile(CLiveDB& database, const std::string& pathGuid, WFFileEntry& file) const
{
    // Results of an earlier run are wiped first, since the early returns below leave the entry as
    // it is here.
    file.done = 0;
    file.newOrChanged = 0;
    file.fileGuid.clear();
    std::string fileGuid;
    CGetFileGuidCmd fileGuidCmd(pathGuid, file.name, &fileGuid, 1);
    if (!fileGuidCmd.Execute(database) || fileGuid.empty())
        return;

    CT_FileInfo record;
    CGetFileInfoCmd read(fileGuid, &record);
    (void)read.Execute(database); // a file without a row keeps the empty record
    // The owner tells whether a row was read. Rows written below have one, because an empty client
    // GUID is refused.
    const bool exists = !record.OwnerClientGUID.GetValue().empty();
    // Both must match: a file still 2048 bytes long but with a new date is written again.
    const bool unchanged =
        exists && record.Size.GetValue() == file.size && record.Date.GetValue() == file.date;
    if (!unchanged) {
        // Only a write needs the owner GUIDs; an unchanged file goes on to the album link without
        // them.
        if (m_machineGuid.empty() || m_clientGuid.empty())
            return;
        record.FileGUID.SetValue(fileGuid);
        record.PathGUID.SetValue(pathGuid);
        record.OwnerClientGUID.SetValue(m_clientGuid);
        record.OwnerMachineGUID.SetValue(m_machineGuid);
        record.Name.SetValue(file.name);
        record.Size.SetValue(file.size);
        record.Date.SetValue(file.date);
        record.Type.SetValue(ImageTypeCodeText(file.typeCode));
        record.ResX.SetValue(file.width);
        record.ResY.SetValue(file.height);
        record.IsLocalFile.Set(true);
        record.Rotation.SetValue(0);
        // A changed file keeps what the user wrote about it.
        if (!exists)
            record.Description.SetValue("");
        record.DecodeState.SetValue(1);
        record.MediaDuration.SetValue(file.duration);
        record.MediaBitrate.SetValue(file.bitrate);
        record.ContentTypeFlag.SetValue(file.contentType);
    }
    if (!unchanged) {
        CUpdateOrAddFileCmd write(&record, 1);
        if (!write.Execute(database))
            return;
    }

    CT_AlbumToFiles link;
    CIsFileInAlbumCmd member(m_albumGuid, fileGuid, &link);
    (void)member.Execute(database); // no row leaves the link empty
    // An empty link means the file is not in the album yet. Both GUIDs are folded so that spelling
    // variants the fold removes do not cause a second link.
    if (platform::FoldName(link.FileGUID.GetValue()) != platform::FoldName(fileGuid)) {
        CAddFileToAlbumCmd add(m_albumGuid, fileGuid);
        (void)add.Execute(database); // a failed link leaves the file out of the album, nothing more
    }
    // Unchanged files get here too, so done 1 with newOrChanged 0 means the row was already
    // current.
    file.done = 1;
    file.fileGuid = fileGuid;
    file.newOrChanged = unchanged ? 0 : 1;
}
