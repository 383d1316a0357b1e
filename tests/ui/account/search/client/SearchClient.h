#pragma once

#include "app/services/SearchResultLookup.h"
#include "app/services/SearchService.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "ui/account/search/PublicShareHost.h"
#include "ui/account/search/SearchService.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CLiveOption;

namespace tulk::test {

// The session's search over a headless sign-in client: the search albums,
// the search service made current for the network side and for the lookups
// of its hits (the player's, the downloads'), as the program's session does,
// and an announcement host that sends as the program does and hands its
// status texts out as event lines ("status <text>", "status" when cleared).
// Answers the search commands of the client program:
//   search <net|local> <text>   a search from the search bar
//   findalike <file guid>       a find-alike search of an own file
//   found <album name>          "ok <count> <file guid>:<relevance>..." of the newest search album of that
//                               name, its files in the album's order; "error none" without one
//   peer <guid>                 "ok <user name> <status> <home proxy port>" of the contact in memory
class SearchClient : private IPublicShareHost {
public:
    // The search albums go into `albums` when given (it outlives this),
    // else into a collection of the client's own.
    SearchClient(CLiveOption& settings, std::function<void(const std::string&)> emitLine,
                 CBaseCollection* albums = nullptr);
    ~SearchClient() override;
    SearchClient(const SearchClient&) = delete;
    SearchClient& operator=(const SearchClient&) = delete;

    std::optional<std::string> Run(const std::string& line);
    // The files of the newest search album of that name, or null.
    std::shared_ptr<CSelfManagedCollection> FilesOf(const std::string& name);

private:
    bool IsSignedIn() override;
    void SendShareList(std::unique_ptr<csm::message> message) override;
    void ShowStatusText(const std::string& text) override;
    std::size_t PickStartIndex(std::size_t highest) override;

    std::string FindAlike(const std::string& file);
    std::string Found(const std::string& name);
    static std::string Peer(const std::string& guid);

    std::function<void(const std::string&)> m_emit;
    std::unique_ptr<CSelfManagedCollection> m_ownAlbums;
    CBaseCollection& m_albums;
    CSearchService m_search;
    std::optional<CurrentInstance<ISearchService>::Scope> m_current;
    std::optional<CurrentInstance<ISearchResultLookup>::Scope> m_lookupCurrent;
};

} // namespace tulk::test
