#pragma once

#include <string>

class CLiveThumbObject;

namespace csm {
class PublicSearchResponse;
}

// What the network side hands to search and the public directory, which
// stand above it; the application makes one current for a session.
class ISearchService {
public:
    virtual ~ISearchService() = default;
    // A "PublicSearchResponse" for the search album of the key: the number
    // of hits it added (0 shows "No results were found").
    virtual int StorePublicSearchResults(const std::string& collectionKey,
                                         const csm::PublicSearchResponse& results) = 0;
    // A search of the own albums (local) or of the network's directory by
    // text; its hits fill a new search album.
    virtual void StartSearch(bool local, const std::string& text) = 0;
    // Pictures that look like this one, in a new search album; nothing when
    // it has no signature.
    virtual void StartVuvuRarevSearch(CLiveThumbObject& picture) = 0;
    // One search album by its id in the search-album collection, its files
    // first; false (the album stays) when its files are gone.
    virtual bool RemoveSearchAlbum(int id) = 0;
    // Every search album goes (the menu's "Clear Search Results").
    virtual void ClearSearchResults() = 0;
    // The file's hit leaves every search album (its download was cancelled).
    virtual void RemoveFromSearchResults(const std::string& fileGuid) = 0;
    // The client is signed in: its public files are announced.
    virtual void AnnouncePublicFiles() = 0;
    // The client is signed in: the public files the server is told of now
    // are the index that later announcements add to.
    virtual void IndexPublicFiles() = 0;
    // The member's albums changed while signed in: the public files not
    // announced yet are.
    virtual void AnnounceNewPublicFiles() = 0;
    // The session ends: an announcement under way is asked to end and
    // waited for without a time limit, so that nothing it reads closes
    // under it; at once when none runs.
    virtual void FinishPublicAnnouncement() = 0;
};
