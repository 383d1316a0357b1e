#pragma once

#include <string>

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
    // Every search album goes (the menu's "Clear Search Results").
    virtual void ClearSearchResults() = 0;
    // The client is signed in: its public files are announced.
    virtual void AnnouncePublicFiles() = 0;
};
