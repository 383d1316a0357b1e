#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CCacheFileGuidToInfoPtr;

// Reads every row of FileInfo into the map, under its FileGUID; a FileGUID
// the map holds already keeps its record. The map owns what is added. 1 at
// the end of the rows, 0 without a map, when the rows cannot be read or a
// row fails to read (the rows read before it stay in the map). Run directly
// by the maintenance pass, on its own thread.
class CFetchAllFilesCmd : public CDatabaseCmd {
public:
    explicit CFetchAllFilesCmd(CCacheFileGuidToInfoPtr* map);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    CCacheFileGuidToInfoPtr* m_map;
};

// Gives every local audio and video file the decode state; pictures and
// other people's files keep theirs. 1 when the update ran.
class CMarkAllMediaWithTranscodedStateCmd : public CDatabaseCmd {
public:
    explicit CMarkAllMediaWithTranscodedStateCmd(int decodeState);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    int m_decodeState;
};

// Records the TransGUID of a file in an album: a new AlbumFileTrans row, or
// the TransGUID of the pair's row when it has one. 1 once the insert or the
// update was tried, 0 while no profile is open.
class CAddOrUpdateTransGuidCmd : public CDatabaseCmd {
public:
    CAddOrUpdateTransGuidCmd(std::string albumGuid, std::string fileGuid, std::string transGuid);
    [[nodiscard]] int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    std::string m_fileGuid;
    std::string m_transGuid;
};
