/*
 * Runs the searches of one session. A search first gets an album and a "searching" notice, then
 * goes either to the local database or to the server as a request message. The album's key travels
 * with the request in a SearchContext, and StorePublicSearchResults takes a key together with a
 * reply so that the hits reach the right album. The announcement calls build an identity from the
 * settings and hand it to m_shareRun.
 */
#include "ui/account/search/SearchService.h"

#include "app/packages/PackageHostServices.h"
#include "app/services/CollectionMessage.h"
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/search/LocalSearch.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "protocol/CsmMessage.h"
#include "protocol/PublicShareMessages.h"
#include "ui/account/search/SearchReplyProcessor.h"
#include "ui/account/search/VuvuRarevSignatures.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Travels with a search request and comes back with its reply; the reply
// handler reads the album's key from its first 32 characters.
struct SearchContext {
    // 32 key characters and a terminator. The zero fill matters: strncpy copies at most 32
    // characters and adds no terminator to a key of full length.
    char collectionKey[33] = {};
    // 1 for a search started from a picture; a text search leaves it 0.
    std::int32_t findAlike = 0;
};

// Goes out with the request as a plain function pointer. The cast back to SearchContext is needed
// because deleting through a void pointer is undefined, so only contexts allocated as
// SearchContext may be passed here.
void FreeSearchContext(void* context)
{
    std::unique_ptr<SearchContext> owned(static_cast<SearchContext*>(context));
}

std::string Text(unsigned id)
{
    return LoadStringResource(id).value_or(std::string());
}

// Empty when the collection yields no key.
std::string KeyOf(const CSelfManagedCollection& files)
{
    GuidKey key;
    return files.GetKey(&key) ? std::string(key.c_str()) : std::string();
}

} // namespace

CSearchService::CSearchService(CBaseCollection& searchAlbums, IPublicShareHost& shareHost, CLiveOption& userSettings)
    : m_settings(userSettings), m_albums(searchAlbums), m_shareRun(shareHost)
{
}

CSearchService::~CSearchService() = default;

// The fallback also covers a failed read that has changed `value`: a return of 0 from GetDWORD
// discards whatever it left there.
std::uint32_t CSearchService::Setting(const char* name, std::uint32_t fallback)
{
    std::uint32_t value = fallback;
    return m_settings.GetDWORD(name, value) != 0 ? value : fallback;
}

std::string CSearchService::TextSetting(const char* name)
{
    std::string value;
    return m_settings.GetStdString(name, value) != 0 ? value : std::string();
}

// The notice is set before the search is issued, so it cannot overwrite a message that the outcome
// sets later. When no album can be made, nothing is searched.
void CSearchService::StartSearch(bool local, const std::string& text)
{
    const std::string name = text + " - " + Text(local ? IDS_SEARCH_MY_ALBUMS : IDS_SEARCH_NETWORK);
    const std::shared_ptr<CSelfManagedCollection> files = m_albums.CreateSearchAlbum(local, name);
    if (!files)
        return;
    const std::string key = KeyOf(*files);
    SetCollectionMessage(key, Text(IDS_SEARCHING));
    if (!local) {
        (void)IssuePublicSearch(text, *files);
        return;
    }
    // The hits arrive through the database; the notice follows them, once
    // the search's own command has run, whether or not it found anything.
    // The album's collection stays alive until then.
    (void)DB_SearchLocalDatabase(text, files.get());
    ReportNoSearchResults(key, files);
}

// Fills `search` in place inside the message, so every field must be set before the message is
// moved into the send call.
bool CSearchService::IssuePublicSearch(const std::string& text, CSelfManagedCollection& files)
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    auto& search = message->request->Add<csm::PublicSearch>();
    search.TextSearch = std::make_unique<csm::TextSearch>();
    search.TextSearch->Text = text;
    search.TextSearch->ContentType = "0001";
    search.SearchVersion = "0001";
    search.IsFirewalled = Setting("IsFirewalled", 0) != 0;
    search.RatingFlag = Setting("ShowAdultContent", 0) != 0 ? "9999" : "0001";
    auto context = std::make_unique<SearchContext>();
    const std::string key = KeyOf(files);
    std::strncpy(context->collectionKey, key.c_str(), 32);
    // Until this release the unique_ptr frees the context if anything throws. Afterwards the bare
    // pointer travels as an integer, with FreeSearchContext beside it as the matching way to
    // delete it.
    const auto value = reinterpret_cast<std::uintptr_t>(context.release());
    return SendServerMessage(std::move(message), GetServerResponseEvent(), value, &FreeSearchContext);
}

// Obtains the signature before creating the album, so a picture that yields none leaves no empty
// album behind. Getting it waits for the database, so this must not run on the database thread.
void CSearchService::StartVuvuRarevSearch(CLiveThumbObject& picture)
{
    const CT_FileInfo* const record = picture.GetFileRecord();
    if (!record || record->FileGUID.GetValue().empty())
        return;
    // The result is ignored on purpose: when the picture cannot be loaded, a stale signature from
    // the table stays in `signature` and is still sent. Only an empty one ends the search.
    std::string signature;
    (void)GetVuvuRarevSignature(record->FileGUID.GetValue(), record->Date.GetValue(),
                                !record->IsLocalFile.IsSet(), signature);
    if (signature.empty())
        return; // no album without a usable signature
    const std::string name = record->Name.GetValue() + " - " + Text(IDS_SEARCH_TWINSPOT);
    const std::shared_ptr<CSelfManagedCollection> files = m_albums.CreateSearchAlbum(false, name, &picture);
    if (!files)
        return;
    const std::string key = KeyOf(*files);
    SetCollectionMessage(key, Text(IDS_SEARCHING));

    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    auto& search = message->request->Add<csm::PublicSearch>();
    auto twinspot = std::make_unique<csm::TwinspotSignature>();
    twinspot->TypeFlag = "0001";
    // The signature is moved out here, so `signature` must not be read below.
    twinspot->Data = std::move(signature);
    search.Signatures.push_back(std::move(twinspot));
    search.SearchVersion = "0001";
    search.IsFirewalled = Setting("IsFirewalled", 0) != 0;
    search.RatingFlag = Setting("ShowAdultContent", 0) != 0 ? "9999" : "0001";
    auto context = std::make_unique<SearchContext>();
    std::strncpy(context->collectionKey, key.c_str(), 32);
    context->findAlike = 1;
    const auto value = reinterpret_cast<std::uintptr_t>(context.release());
    (void)SendServerMessage(std::move(message), GetServerResponseEvent(), value, &FreeSearchContext);
}

// Each reply gets its own processor, so duplicates are recognised within one reply, not across
// replies. The adult setting is read now, not when the request was sent, so a change in between
// already applies to these hits.
int CSearchService::StorePublicSearchResults(const std::string& collectionKey,
                                             const csm::PublicSearchResponse& results)
{
    CSearchReplyProcessor processor(m_albums, collectionKey,
                                    {TextSetting("ClientGUID"), Setting("ShowAdultContent", 0) != 0});
    return processor.ProcessReply(results.Results);
}

// Caps the limit at 2^30 before the cast, so the int cannot turn negative: a stored 4294967295
// becomes 1073741824 instead of -1. Without a stored limit it is 2000.
PublicShareIdentity CSearchService::ShareIdentity()
{
    const std::uint32_t maximum = Setting("MaxPublicUpload", 2000);
    return {TextSetting("ClientGUID"), TextSetting("MachineGUID"),
            static_cast<int>(std::min<std::uint32_t>(maximum, 1u << 30)), TextSetting("LocalClientGUID")};
}

void CSearchService::AnnouncePublicFiles()
{
    (void)m_shareRun.Start(ShareIdentity());
}

void CSearchService::IndexPublicFiles()
{
    m_shareRun.Index(ShareIdentity());
}

void CSearchService::AnnounceNewPublicFiles()
{
    m_shareRun.StartNewFiles(ShareIdentity());
}
