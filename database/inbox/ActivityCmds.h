#pragma once

#include "database/dispatch/DatabaseCmd.h"
#include "database/tables/Tables.h"

#include <cstdint>
#include <string>

class CCacheStringToPtr;

// Commands on the history of what contacts did with the user's albums and
// pictures (the Activity table of the main database).

// Writes one Activity row; 0 without a Type, or when the insert was refused.
class CSetActionCmd : public CDatabaseCmd {
public:
    CSetActionCmd(const std::string& type, const std::string& date, const std::string& clientGuid,
                  const std::string& contentGuid, const std::string& action, const std::string& clientName,
                  const std::string& clientAlias, const std::string& contentName, const std::string& contentDesc,
                  int wasPrivate, int wasAdult, const std::string& contentType, std::int64_t fileSize,
                  std::int64_t runningTime, int resX, int resY, std::int64_t bitrate);
    int Execute(CLiveDB& database) override;

private:
    CT_Activity m_row;
};

// The aggregating reads: each walks the Activity rows of one Type (and of
// one album or file) and folds them into the caller's map (a
// CCacheGuidToActivityPtr), one new aggregate record per key; a key the map
// holds already has its record renewed and counted further. A null map ends
// the command with 0 and no database access; a failed step ends the walk
// like the end of the rows.

// Albums looked at, under their ContentGuid, as CViewed_CT_AlbumInfo; rows
// without a ContentName, ClientGuid or ClientName are left out.
class CFetchViewedAlbumsCmd : public CDatabaseCmd {
public:
    explicit CFetchViewedAlbumsCmd(CCacheStringToPtr* albums);
    int Execute(CLiveDB& database) override;

private:
    CCacheStringToPtr* m_albums;
};

// The contacts that looked at one album, under their ClientGuid, as
// CViewer_CT_ContactBaseInfo.
class CFetchAlbumViewersCmd : public CDatabaseCmd {
public:
    CFetchAlbumViewersCmd(std::string albumGuid, CCacheStringToPtr* viewers);
    int Execute(CLiveDB& database) override;

private:
    std::string m_albumGuid;
    CCacheStringToPtr* m_viewers;
};

// Pictures looked at or downloaded, under their ContentGuid, as
// CViewed_CT_FileInfo.
class CFetchViewedImagesCmd : public CDatabaseCmd {
public:
    explicit CFetchViewedImagesCmd(CCacheStringToPtr* pictures);
    int Execute(CLiveDB& database) override;

private:
    CCacheStringToPtr* m_pictures;
};

// The contacts that looked at or downloaded one picture, under their
// ClientGuid, as CViewer_CT_ContactBaseInfo.
class CFetchImageViewersCmd : public CDatabaseCmd {
public:
    CFetchImageViewersCmd(std::string fileGuid, CCacheStringToPtr* viewers);
    int Execute(CLiveDB& database) override;

private:
    std::string m_fileGuid;
    CCacheStringToPtr* m_viewers;
};
