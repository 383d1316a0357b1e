/*
 * Turns one command line into calls on CSearchService and answers with one line of text. Searches
 * only start here: "ok" means the request was handed over, and hits are read later with "found",
 * which looks the album up by name and then fetches its files by key. The same object is the
 * service's announcement host, so status texts leave through m_emit, apart from the answers of
 * Run.
 */
#include "tests/ui/account/search/client/SearchClient.h"

#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/SearchResultObject.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/requests/OnlineStatus.h"
#include "protocol/CsmMessage.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

namespace tulk::test {

namespace {

// The announcement's replies need nothing of it: a fixed context word.
constexpr std::uintptr_t kShareListContext = 1;

// What follows the first word of a line, without the blank before it.
std::string Rest(std::istringstream& words)
{
    // Drops only the leading blanks: after "search net", the rest "  old harbour" gives "old
    // harbour", with the blank inside kept.
    std::string rest;
    std::getline(words >> std::ws, rest);
    return rest;
}

} // namespace

// The initialisers rely on the member order: m_ownAlbums is filled only when no collection is
// given, m_albums then refers to one or the other, and m_search is built on m_albums.
SearchClient::SearchClient(CLiveOption& settings, std::function<void(const std::string&)> emitLine,
                           CBaseCollection* albums)
    : m_emit(std::move(emitLine)),
      m_ownAlbums(albums ? nullptr : CSelfManagedCollection::Create("SearchAlbums")),
      m_albums(albums ? *albums : *m_ownAlbums), m_search(m_albums, *this, settings)
{
    m_current.emplace(m_search);
    m_lookupCurrent.emplace(m_search);
}

SearchClient::~SearchClient()
{
    // The service stops being current before anything is torn down, in reverse order of the
    // constructor. Announcing is stopped while this host can still take its calls, and the albums
    // are cleared last because a collection given by the caller lives on.
    m_lookupCurrent.reset();
    m_current.reset();
    (void)m_search.StopAnnouncing(std::chrono::seconds(60));
    m_search.ClearSearchResults();
}

std::optional<std::string> SearchClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "search") {
        std::string where;
        words >> where;
        if (where != "net" && where != "local")
            return "error usage";
        m_search.StartSearch(where == "local", Rest(words));
        return "ok";
    }
    if (name == "findalike") {
        std::string file;
        words >> file;
        return FindAlike(file);
    }
    if (name == "found")
        return Found(Rest(words));
    if (name == "peer") {
        std::string guid;
        words >> guid;
        return Peer(guid);
    }
    // No value means the command is not one of these, unlike "error usage" or "error none", which
    // are answers to a known command.
    return std::nullopt;
}

bool SearchClient::IsSignedIn()
{
    return IsOnline();
}

void SearchClient::SendShareList(std::unique_ptr<csm::message> message)
{
    (void)SendServerMessage(std::move(message), GetServerResponseEvent(), kShareListContext);
}

void SearchClient::ShowStatusText(const std::string& text)
{
    m_emit(text.empty() ? std::string("status") : "status " + text);
}

std::size_t SearchClient::PickStartIndex(std::size_t)
{
    // A fixed start makes the order of an announcement repeatable.
    return 0;
}

std::string SearchClient::FindAlike(const std::string& file)
{
    auto record = std::make_unique<CT_FileInfo>();
    // A record with an empty GUID counts as not found, even when the call itself succeeded.
    if (!DB_GetFileInfo(file, record.get()) || record->FileGUID.GetValue().empty())
        return "error none";
    CLiveObjectPtr<CLiveThumbObject> picture(std::make_unique<CLiveThumbObject>(file.c_str()).release());
    // The picture takes over the record, which must not be used through the unique_ptr afterwards.
    picture->SetFileRecord(record.release());
    m_search.StartVuvuRarevSearch(*picture);
    return "ok";
}

std::shared_ptr<CSelfManagedCollection> SearchClient::FilesOf(const std::string& name)
{
    std::vector<CLiveObject*> albums;
    m_albums.GetObjects(albums);
    std::string key;
    // The loop runs to the end on purpose: albums of the same name can exist side by side, and the
    // last match is kept. The key is copied, so it outlives the release of the objects below.
    for (CLiveObject* object : albums) {
        const auto* const album = dynamic_cast<CLiveAlbumObject*>(object);
        const CT_AlbumInfo* const info = album ? album->GetTableRecord() : nullptr;
        if (info && info->AlbumName.GetValue() == name)
            key = info->AlbumGUID.GetValue(); // the newest wins
    }
    ReleaseLiveObjects(albums);
    return key.empty() ? nullptr : m_search.Albums().FindFiles(key);
}

std::string SearchClient::Found(const std::string& name)
{
    const std::shared_ptr<CSelfManagedCollection> files = FilesOf(name);
    if (!files)
        return "error none";
    std::vector<CLiveObject*> hits;
    files->GetObjects(hits);
    std::string line = "ok " + std::to_string(hits.size());
    for (CLiveObject* object : hits) {
        const auto* const hit = dynamic_cast<CSearchResultObject*>(object);
        const SearchMatchInfo* const match = hit ? hit->GetResultInfo() : nullptr;
        char relevance[32];
        // Rounded to a whole number, so 87.6 is printed as 88. A hit without match information is
        // printed with 0.
        std::snprintf(relevance, sizeof relevance, "%.0f", match ? match->relevance : 0.0);
        line += " " + std::string(object->GetKey().c_str()) + ":" + relevance;
    }
    ReleaseLiveObjects(hits);
    return line;
}

std::string SearchClient::Peer(const std::string& guid)
{
    CBaseCollection* const contacts = ContactCollection.load();
    // Without a contact collection the answer is the same as for an unknown GUID.
    if (contacts == nullptr)
        return "error none";
    std::vector<CLiveObject*> objects;
    contacts->GetObjects(objects);
    std::string line = "error none";
    for (CLiveObject* object : objects) {
        const auto* const contact = dynamic_cast<CLiveContactObject*>(object);
        const CT_ContactBaseInfo* const info = contact ? contact->GetTableRecord() : nullptr;
        if (info && info->UserGUID.GetValue() == guid)
            line = "ok " + info->Username.GetValue() + " " + info->StatusFlag.GetValue() + " " +
                   std::to_string(info->HomeProxyPort.GetValue());
    }
    // The line holds copies of the contact's values, so the objects can be released before it is
    // returned.
    ReleaseLiveObjects(objects);
    return line;
}

} // namespace tulk::test
