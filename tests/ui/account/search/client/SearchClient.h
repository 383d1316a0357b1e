#pragma once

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
class IRemoteThumbRequester;

namespace tulk::test {

// The session's search over a headless sign-in client: the search albums,
// the search service made current for the network side, and an
// announcement host that sends as the program does and hands its status
// texts out as event lines ("status <text>", "status" when cleared).
// Answers the search commands of the client program:
//   search <net|local> <text>   a search from the search bar
//   findalike <file guid>       a find-alike search of an own file
//   found <album name>          "ok <count> <file guid>:<relevance>..." of the newest search album of that
//                               name, its files in the album's order; "error none" without one
//   peer <guid>                 "ok <user name> <status> <home proxy port>" of the contact in memory
//   grab <png path> <text>      the member's window: the search pane opened, the text typed and
//                               started, the public search album's files in the thumbnail view
//                               once their thumbnails came (bounded); "ok <count> <with thumbnail>"
//   paint <count> <text>        the same window, timed: from Start to the thumbnail view's first page
//                               painted with <count> hits in it; "ok <items> <microseconds>"
class SearchClient : private IPublicShareHost {
public:
    // `thumbs` pulls other members' thumbnails for the grab's view.
    SearchClient(CLiveOption& settings, IRemoteThumbRequester& thumbs,
                 std::function<void(const std::string&)> emitLine);
    ~SearchClient() override;
    SearchClient(const SearchClient&) = delete;
    SearchClient& operator=(const SearchClient&) = delete;

    std::optional<std::string> Run(const std::string& line);

private:
    bool IsSignedIn() override;
    void SendShareList(std::unique_ptr<csm::message> message) override;
    void ShowStatusText(const std::string& text) override;
    std::size_t PickStartIndex(std::size_t highest) override;

    std::string FindAlike(const std::string& file);
    // The files of the newest search album of that name, or null.
    std::shared_ptr<CSelfManagedCollection> FilesOf(const std::string& name);
    std::string Found(const std::string& name);
    std::string Grab(const std::string& path, const std::string& text);
    std::string PaintFirstPage(int count, const std::string& text);
    static std::string Peer(const std::string& guid);

    IRemoteThumbRequester& m_thumbs;
    std::function<void(const std::string&)> m_emit;
    std::unique_ptr<CSelfManagedCollection> m_albums;
    CSearchService m_search;
    std::optional<CurrentInstance<ISearchService>::Scope> m_current;
};

} // namespace tulk::test
