#pragma once

#include "core/threads/LiveCmd.h"
#include "database/dispatch/DatabaseCmd.h"

#include <string>
#include <vector>

class CBaseCollection;
class CGuidCache;
class CT_FileInfo;

// Commands on one media file's FileInfo row and the albums that hold it
// (AlbumToFiles). They hold the caller's record, collection, map and out
// variables without owning them; each answers 0 for a missing input before
// touching the database.

// Inserts the file's FileInfo row. With the local-file flag the file first
// gets its LocalFiles row (an existing row of the FileGUID is kept as it
// is); when that row cannot be written, nothing is, and when the FileInfo
// row cannot be written, the LocalFiles row made for it goes again.
class CAddFileCmd : public CDatabaseCmd {
public:
    CAddFileCmd(const CT_FileInfo* record, int localFile);
    [[nodiscard]] int Execute(CLiveDB& database) override;
    // 1 when the file has its LocalFiles row, already or now; *inserted (when
    // given) says whether it was made now.
    [[nodiscard]] int RegisterLocalFile(CLiveDB& database, bool* inserted = nullptr);

private:
    const CT_FileInfo* m_record;
    int m_localFile;
};

// Writes every column of the record but FileGUID to the row of its FileGUID.
class CUpdateFileCmd : public CDatabaseCmd {
public:
    explicit CUpdateFileCmd(const CT_FileInfo* record);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    const CT_FileInfo* m_record;
};

// Brings the record in step with its file on disk (DB_RefreshFileIfChanged).
// The changed flag says whether the record was rewritten, the check result
// whether the file was found (0: gone or its path unknown); either may be
// null. Answers 1 whenever it had a record.
class CVerifyOneFileCmd : public CLiveCmd {
public:
    CVerifyOneFileCmd(CT_FileInfo* record, int* changed, int* checkResult);
    [[nodiscard]] int Execute() override;

private:
    CT_FileInfo* m_record;
    int* m_changed;
    int* m_checkResult;
};

// Appends the FileGUIDs of one owner's files of one content type that wait
// for background decoding (DecodeState 1) to the list, which is not cleared
// first; what was appended before a read failure stays.
class CGetAllUndecodedFilesCmd : public CDatabaseCmd {
public:
    CGetAllUndecodedFilesCmd(std::string ownerClientGuid, std::string ownerMachineGuid,
                             std::string contentTypeFlag, std::vector<std::string>* guids);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::vector<std::string>* m_guids;
    std::string m_ownerClientGuid;
    std::string m_ownerMachineGuid;
    std::string m_contentTypeFlag;
};

// Adds a live album object for each album that holds the file to the
// collection, in the order of the joined rows; the collection announces
// each as it arrives.
class CGetContainingAlbumsCmd : public CDatabaseCmd {
public:
    CGetContainingAlbumsCmd(std::string fileGuid, CBaseCollection* collection);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_fileGuid;
    CBaseCollection* m_collection;
};

// Enters the AlbumGUID of each album that holds the file into the map, with
// an empty value.
class CFetchAlbumsWithFileCmd : public CDatabaseCmd {
public:
    CFetchAlbumsWithFileCmd(std::string fileGuid, CGuidCache* albums);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_fileGuid;
    CGuidCache* m_albums;
};
