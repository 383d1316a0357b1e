#pragma once

#include "database/albums/PeerAccess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDBQuery;
class CLiveDB;
class CT_AlbumInfo;

// Reads what a peer asks for together with what it may have of it, one
// query for a whole album: every file of the album with the facts of the
// albums holding it (PeerAccess), decided per album, not per file. The
// sender is its contact's UserGUID, empty when the sender is no contact
// (then no private album grants it). Runs on the database thread, in place;
// the DB_ functions below are the one-command forms for every other thread.
class PeerAccessQuery {
public:
    // The columns of a file's row that peers are told, and its facts. An
    // empty fileGuid: the database does not know the file.
    struct File {
        std::string fileGuid;
        std::string pathGuid;
        std::string name;
        std::string type;
        std::string date;
        std::string contentTypeFlag;
        std::string description;
        std::int64_t size = 0;
        int resX = 0;
        int resY = 0;
        int rotation = 0;
        int decodeState = 0;
        int mediaDuration = 0;
        int mediaBitrate = 0;
        bool isLocalFile = false;
        PeerAccess access;

        bool Known() const { return !fileGuid.empty(); }
    };
    // An album holding a file: public, or private and granting the sender.
    struct HoldingAlbum {
        std::string albumGuid;
        bool isPublic = false;
        bool granted = false;
    };
    // What serving a file to the sender needs: its row and facts, where it
    // lies on disk (empty when nowhere) and the albums holding it in the
    // order they took it.
    struct Upload {
        File file;
        std::string path;
        std::vector<HoldingAlbum> albums;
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

    PeerAccessQuery(CLiveDB& database, std::string senderGuid);

    // The album's row and facts, and with files its files; false when a
    // statement failed.
    bool ReadAlbum(const std::string& albumGuid, bool withFiles, Album& album);
    // The file's row and facts; a file the database does not know stays
    // unknown. False when a statement failed.
    bool ReadFile(const std::string& fileGuid, File& file);
    // The albums holding the file with their facts; false when a statement
    // failed.
    bool ReadHoldingAlbums(const std::string& fileGuid, std::vector<HoldingAlbum>& albums);

    // The one statement that reads an album's files with their facts
    // (parameters: album, sender, the album tree's root id; columns: those of
    // File in order, then the four facts), for comparisons with plain sqlite3.
    static const std::string& AlbumFilesSql();

private:
    bool ReadFiles(CDBQuery& query, const std::string& albumGuid, std::vector<File>& files);
    // A local file brought in step with the disk as an album listing does:
    // false when it is gone and was purged.
    bool KeepLocalFile(File& file);

    // The folders of the PathGUIDs met so far; empty for an unknown one.
    std::map<std::string, std::string> m_folders;

    CLiveDB& m_database;
    std::string m_sender;
};

// One command each; nothing when the database dispatcher is not running.
[[nodiscard]] std::optional<PeerAccessQuery::Album> DB_ReadAlbumForPeer(const std::string& albumGuid,
                                                                        const std::string& senderGuid,
                                                                        bool withFiles);
// The files in the order asked, each with its record or none.
[[nodiscard]] std::optional<std::vector<PeerAccessQuery::File>>
DB_ReadFilesForPeer(const std::vector<std::string>& fileGuids, const std::string& senderGuid);
// The file, its path and its albums; a file the database does not know
// stays unknown. Nothing when a statement failed.
[[nodiscard]] std::optional<PeerAccessQuery::Upload> DB_ReadFileForUpload(const std::string& fileGuid,
                                                                          const std::string& senderGuid);
