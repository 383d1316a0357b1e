#pragma once

#include "core/live/LiveObject.h"
#include "database/dispatch/DatabaseCmd.h"

#include <memory>
#include <string>
#include <vector>

class CBaseCollection;
class CDBQuery;
class CFStringList;
class CFilePtrList;
class CGuidCache;
class CT_AlbumToFiles;
class CT_FileInfo;

// Commands on a media file's FileInfo row and the AlbumToFiles rows that
// put files into albums. They hold the caller's records, maps, lists and
// flags without owning them; each answers 0 for a missing input before
// touching the database.

// Reads the FileInfo row of the FileGUID into the caller's record, which
// keeps its values when no row matches. 1 when the select ran.
class CGetFileInfoCmd : public CDatabaseCmd {
public:
    CGetFileInfoCmd(std::string fileGuid, CT_FileInfo* record);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_fileGuid;
    CT_FileInfo* m_record;
};

// Adds the record's file when its FileGUID has no FileInfo row yet (with
// the local-file flag, as CAddFileCmd), otherwise rewrites the row. 1 when
// the add or update succeeded.
class CUpdateOrAddFileCmd : public CDatabaseCmd {
public:
    CUpdateOrAddFileCmd(const CT_FileInfo* record, int addFlag);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    const CT_FileInfo* m_record;
    int m_addFlag;
};

// Stores a new record of each file of the folder in the map under its Name;
// the map's owner frees them. 1 at the end of the rows.
class CFetchFilesInPathGuidCmd : public CDatabaseCmd {
public:
    CFetchFilesInPathGuidCmd(std::string pathGuid, CFilePtrList* files);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_pathGuid;
    CFilePtrList* m_files;
};

// Lists the files of an album, in one of three forms: live file objects
// added to a collection, FileGUIDs entered in a map (empty values), or at
// most a given number of FileGUIDs appended to a list. On the way it mends
// the album: links to "<UNKNOWN>" go, and (collection form) a local file
// whose folder is there but which is not is purged from every album. The
// changed flag, when given, tells whether either happened or a record was
// brought in step with its file.
class CFetchFilesInAlbumCmd : public CDatabaseCmd {
public:
    CFetchFilesInAlbumCmd(std::string albumGuid, CBaseCollection* collection, int* changed);
    CFetchFilesInAlbumCmd(std::string albumGuid, CGuidCache* guids, int* changed);
    CFetchFilesInAlbumCmd(std::string albumGuid, CFStringList* list, int maxCount, int* changed);
    // The collection form with the objects handed back in order, for a
    // caller that adds them to its collection on its own thread.
    CFetchFilesInAlbumCmd(std::string albumGuid, std::vector<std::unique_ptr<CLiveContainerObject>>* objects,
                          int* changed);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    int FillCollection(CDBQuery& query);

    std::string m_albumGuid;
    CBaseCollection* m_collection = nullptr;
    std::vector<std::unique_ptr<CLiveContainerObject>>* m_objects = nullptr;
    CGuidCache* m_map = nullptr;
    CFStringList* m_list = nullptr;
    int m_maxCount = -1;
    int* m_changed;
};

// Whether the album lists at least one file, as the collection form of
// CFetchFilesInAlbumCmd would: a local file whose folder is there but which
// is not is purged on the way and does not count. It reads the files a few
// at a time and stops at the first that stays, so a large album costs one
// short read, not a live object per file. 1 with *hasFiles set, 0 when a
// read failed.
class CAlbumHasFilesCmd : public CDatabaseCmd {
public:
    CAlbumHasFilesCmd(std::string albumGuid, bool* hasFiles);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    bool* m_hasFiles;
};

// Reads the album's link of the file into the caller's record (which must
// not be null); the caller compares its keys. The select's result.
class CIsFileInAlbumCmd : public CDatabaseCmd {
public:
    CIsFileInAlbumCmd(std::string albumGuid, std::string fileGuid, CT_AlbumToFiles* link);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    std::string m_fileGuid;
    CT_AlbumToFiles* m_link;
};

// Reads the file of the album's first link (in SQLite's order) into the
// caller's record, which keeps its values for an empty album.
class CGetFirstFileInAlbumCmd : public CDatabaseCmd {
public:
    CGetFirstFileInAlbumCmd(std::string albumGuid, CT_FileInfo* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    CT_FileInfo* m_record;
};

// Inserts the link of the file to the album; the unique index makes a
// second insert of the same pair fail (0).
class CAddFileToAlbumCmd : public CDatabaseCmd {
public:
    CAddFileToAlbumCmd(std::string albumGuid, std::string fileGuid);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    std::string m_fileGuid;
};
