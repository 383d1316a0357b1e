#pragma once

#include "database/albums/PeerAccess.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDBQuery;
class CT_AlbumInfo;
class CT_FileInfo;

// Reads what a peer asks for together with what it may have of it, one
// query for a whole album: every file of the album with the facts of the
// albums holding it (PeerAccess), decided per album, not per file. The
// sender is its contact's UserGUID, empty when the sender is no contact
// (then no private album grants it). Runs on the database thread, in place;
// the DB_ functions below are the one-command forms for every other thread.
class PeerAccessQuery {
public:
    struct File {
        std::unique_ptr<CT_FileInfo> record;
        PeerAccess access;
    };
    struct Album {
        // Null when there is no such album.
        std::unique_ptr<CT_AlbumInfo> record;
        // The album's own facts: public, or private and granting the sender.
        PeerAccess access;
        // Its files in the album's order, local ones brought in step with
        // the disk as a listing does (a local file that is gone is purged and
        // left out).
        std::vector<File> files;
    };

    explicit PeerAccessQuery(std::string senderGuid);

    // The album's row and facts, and with files its files; false when a
    // statement failed.
    bool ReadAlbum(const std::string& albumGuid, bool withFiles, Album& album);
    // The file's row and facts; a file the database does not know has no
    // record. False when a statement failed.
    bool ReadFile(const std::string& fileGuid, File& file);

private:
    bool ReadFiles(CDBQuery& query, const std::string& albumGuid, std::vector<File>& files);

    std::string m_sender;
};

// One command each; nothing when the database dispatcher is not running.
[[nodiscard]] std::optional<PeerAccessQuery::Album> DB_ReadAlbumForPeer(const std::string& albumGuid,
                                                                        const std::string& senderGuid,
                                                                        bool withFiles);
// The files in the order asked, each with its record or none.
[[nodiscard]] std::optional<std::vector<PeerAccessQuery::File>>
DB_ReadFilesForPeer(const std::vector<std::string>& fileGuids, const std::string& senderGuid);
