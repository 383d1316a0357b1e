#pragma once

#include "app/services/SearchResultLookup.h"
#include "app/services/SearchService.h"
#include "ui/account/search/PublicShareRun.h"
#include "ui/account/search/SearchAlbums.h"

#include <chrono>
#include <memory>
#include <string>

class CBaseCollection;
class CLiveOption;
class CLiveThumbObject;
class CSelfManagedCollection;
class IPublicShareHost;

// Search for one user session: the search albums, the searches the search
// bar and the viewers start, the replies the server sends, and the
// announcement of the public files after each sign-in. The media player
// finds its contacts' files among the hits.
class CSearchService : public ISearchService, public ISearchResultLookup {
public:
    // The albums go into the session's search-album collection; settings
    // are the user's, read when used.
    CSearchService(CBaseCollection& searchAlbums, IPublicShareHost& shareHost, CLiveOption& userSettings);
    ~CSearchService() override;
    CSearchService(const CSearchService&) = delete;
    CSearchService& operator=(const CSearchService&) = delete;

    void StartSearch(bool local, const std::string& text) override;
    // Sends the text search of an album's files; false when it could not go.
    bool IssuePublicSearch(const std::string& text, CSelfManagedCollection& files);
    void StartVuvuRarevSearch(CLiveThumbObject& picture) override;

    int StorePublicSearchResults(const std::string& collectionKey,
                                 const csm::PublicSearchResponse& results) override;
    bool RemoveSearchAlbum(int id) override { return m_albums.RemoveSearchAlbum(id); }
    void ClearSearchResults() override { m_albums.ClearSearchResults(); }
    void RemoveFromSearchResults(const std::string& fileGuid) override { m_albums.RemoveFromSearchResults(fileGuid); }
    void AnnouncePublicFiles() override;
    void IndexPublicFiles() override;
    void AnnounceNewPublicFiles() override;
    void FinishPublicAnnouncement() override { m_shareRun.StopAndWait(); }
    bool FindSearchResultRecord(const std::string& fileGuid, CT_FileInfo& record) const override
    {
        return m_albums.FindSearchResultRecord(fileGuid, record);
    }
    // Ends an announcement under way, waiting at most `bound`: true when
    // none runs any more.
    bool StopAnnouncing(std::chrono::milliseconds bound) { return m_shareRun.Stop(bound); }

    CSearchAlbums& Albums() { return m_albums; }

private:
    std::uint32_t Setting(const char* name, std::uint32_t fallback);
    std::string TextSetting(const char* name);
    PublicShareIdentity ShareIdentity();

    CLiveOption& m_settings;
    CSearchAlbums m_albums;
    CPublicShareRun m_shareRun;
};
