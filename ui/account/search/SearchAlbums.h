#pragma once

#include "core/live/LiveObject.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CBaseCollection;
class CLiveThumbObject;
class CSelfManagedCollection;
class CT_FileInfo;

// The session's search albums: one album object per search in the
// search-album collection, each with a file collection of its own (same
// key) that fills with the hits. Albums live in memory only. A reply finds
// its album here by key; removing an album while its reply is processed is
// safe, the reply's files then go nowhere.
class CSearchAlbums {
public:
    static constexpr const char* kLocalSearchType = "0006";
    static constexpr const char* kPublicSearchType = "1006";

    // The albums go into `albums` (the session's search-album collection),
    // which outlives this object.
    explicit CSearchAlbums(CBaseCollection& albums);
    ~CSearchAlbums();
    CSearchAlbums(const CSearchAlbums&) = delete;
    CSearchAlbums& operator=(const CSearchAlbums&) = delete;

    // A new album under a new GUID with its file collection; a find-alike
    // search also keeps its source picture (a reference of its own) for the
    // reply. Null when the album could not be added.
    std::shared_ptr<CSelfManagedCollection> CreateSearchAlbum(bool local, const std::string& name,
                                                              CLiveThumbObject* source = nullptr);
    // The file collection of an album still listed, with the source picture
    // of a find-alike search (null for a text search).
    std::shared_ptr<CSelfManagedCollection> FindFiles(const std::string& key,
                                                      CLiveObjectPtr<CLiveThumbObject>* source = nullptr) const;

    // Drops the album of an id of the search-album collection: its files
    // first, then the album. False (the album stays) when its files are gone.
    bool RemoveSearchAlbum(int id);
    // Drops every album.
    void ClearSearchResults();
    // The object of the key out of every album's files.
    void RemoveFromSearchResults(const std::string& key);
    // The first album's hit of the file copied into `record`; false when no
    // album holds it.
    bool FindSearchResultRecord(const std::string& fileGuid, CT_FileInfo& record) const;

private:
    struct Album {
        std::shared_ptr<CSelfManagedCollection> files;
        CLiveObjectPtr<CLiveThumbObject> source;
    };

    // The file collections of every album, held past the lock.
    std::vector<std::shared_ptr<CSelfManagedCollection>> AllFiles() const;

    CBaseCollection& m_albums;
    mutable std::mutex m_mutex;
    std::map<std::string, Album> m_byKey;
};
