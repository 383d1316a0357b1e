/*
 * Turns the results of a search reply into objects in the search album's file collection and makes
 * the peers behind them known as contacts. ProcessReply finds the collection by key, sifts the
 * results through Drops, fetches local rows for the remaining files in one read, and adds an
 * object for each, led by the source picture in a find-alike search. EnterPeer adds or refreshes
 * the contacts of peers other than the member. m_filesSeen and m_peersSeen belong to the
 * processor, so repeats are recognised across several ProcessReply calls too.
 */
#include "ui/account/search/SearchReplyProcessor.h"

#include "core/live/BaseCollection.h"
#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "database/dispatch/DbCall.h"
#include "database/people/BlockedContacts.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/SearchResultObject.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/OnlineStatus.h"
#include "protocol/PublicShareMessages.h"
#include "ui/account/search/SearchAlbums.h"

#include <map>
#include <optional>
#include <utility>

namespace {

constexpr const char* kNoPath = "00000000000000000000000000000000";
constexpr double kSourceRelevance = -1000.0;

// Holds references only, so it must not outlive the Drops call that builds it. An empty sourceKey
// stands for a text search.
struct FilterContext {
    const SearchReplySettings& settings;
    const std::string& sourceKey;
    const csm::SearchResult& result;
};

// The reasons a result is not listed, in the order they are asked.
constexpr bool (*kFilters[])(const FilterContext&) = {
    // Keys come only from well-formed GUIDs.
    [](const FilterContext& c) { return !IsValidGuidString(c.result.FileGUID) || !IsValidGuidString(c.result.PeerGUID); },
    [](const FilterContext& c) { return !c.settings.showAdult && c.result.RatingFlag != "0001"; },
    // Own files are never listed by text; a find-alike search may list them.
    [](const FilterContext& c) { return c.sourceKey.empty() && SameGuidKey(c.result.PeerGUID, c.settings.clientGuid); },
    [](const FilterContext& c) { return !c.sourceKey.empty() && SameGuidKey(c.result.FileGUID, c.sourceKey); },
    [](const FilterContext& c) { return DB_IsBlockedContactCached(c.result.PeerGUID) == 1; },
};

// The local rows of the files, in one read.
std::map<std::string, std::unique_ptr<CT_FileInfo>, GuidKeyLess> ReadLocalRows(const std::vector<std::string>& guids)
{
    using Rows = std::map<std::string, std::unique_ptr<CT_FileInfo>, GuidKeyLess>;
    if (guids.empty())
        return {};
    std::optional<Rows> read = DB_Call([&guids](CLiveDB& database) {
        Rows rows;
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        if (!query)
            return rows;
        for (const std::string& guid : guids) {
            auto row = std::make_unique<CT_FileInfo>();
            bool end = false;
            // A file without a local row is simply absent from the map; ProcessReply then starts
            // from an empty record.
            if (query->Select(*row, &row->FileGUID, guid) && query->ReadRecord(*row, &end) && !end)
                rows.emplace(guid, std::move(row));
        }
        return rows;
    });
    return read ? std::move(*read) : Rows{};
}

// Works on an empty record or on a local row of the same file. Fields not set here, and a PathGUID
// already present, keep the row's values.
void FillFromResult(CT_FileInfo& record, const csm::SearchResult& result)
{
    record.FileGUID.SetValue(result.FileGUID);
    record.OwnerClientGUID.SetValue(result.PeerGUID);
    record.OwnerMachineGUID.SetValue(result.PeerMachineGUID);
    record.Name.SetValue(result.Name);
    record.ContentTypeFlag.SetValue(result.ContentTypeFlag);
    record.IsLocalFile.Set(false);
    record.Description.SetValue(result.FileDescription);
    record.DecodeState.SetValue(2);
    if (record.PathGUID.GetValue().empty())
        record.PathGUID.SetValue(kNoPath);
    // The reply carries no date of the file.
    record.Date.SetValue(GetUtcTimestampNow());
}

// Leaves UserGUID and StatusFlag to the caller, since a known contact may be online and then keeps
// its status.
void FillContact(CT_ContactBaseInfo& contact, const csm::SearchResult& result)
{
    contact.MachineGUID.SetValue(result.PeerMachineGUID);
    contact.IsFirewalled.Set(result.IsFirewalled);
    contact.Username.SetValue(result.Username);
    contact.Alias.SetValue(result.Alias);
    contact.ExternalHostname.SetValue(result.ExternalIPAddress);
    contact.ExternalPort.SetValue(result.ExternalPort);
    contact.InternalHostname.SetValue(result.InternalIPAddress);
    contact.InternalPort.SetValue(result.InternalPort);
    contact.HomeProxyHostname.SetValue(result.HomeProxyHostname);
    contact.HomeProxyPort.SetValue(result.HomeProxyPort);
    contact.HomeProxyNodeID.SetValue(result.HomeProxyNodeID);
}

} // namespace

CSearchReplyProcessor::CSearchReplyProcessor(CSearchAlbums& albums, std::string collectionKey,
                                             SearchReplySettings settings)
    : m_albums(albums), m_key(std::move(collectionKey)), m_settings(std::move(settings))
{
}

bool CSearchReplyProcessor::Drops(const csm::SearchResult& result, const std::string& sourceKey)
{
    const FilterContext context{m_settings, sourceKey, result};
    // A result enters m_filesSeen only after passing each filter. If a blocked peer and then
    // another peer offer the same file, the first is dropped without a trace and the second is
    // still listed.
    for (const auto filter : kFilters) {
        if (filter(context))
            return true;
    }
    // The first copy of a file wins.
    return !m_filesSeen.insert(result.FileGUID).second;
}

int CSearchReplyProcessor::ProcessReply(const std::vector<std::unique_ptr<csm::SearchResult>>& results)
{
    CLiveObjectPtr<CLiveThumbObject> source;
    const std::shared_ptr<CSelfManagedCollection> files = m_albums.FindFiles(m_key, &source);
    if (!files)
        return 0; // cleared meanwhile
    const std::string sourceKey = source ? std::string(source->GetKey().c_str()) : std::string();

    std::vector<const csm::SearchResult*> kept;
    for (const auto& result : results) {
        if (result && !Drops(*result, sourceKey))
            kept.push_back(result.get());
    }
    std::vector<std::string> guids;
    for (const auto* result : kept)
        guids.push_back(result->FileGUID);
    auto localRows = ReadLocalRows(guids);

    // Notification is off while the objects are added and must come back on, so no return may be
    // placed between here and SetNotify(true).
    files->SetNotify(false);
    int added = 0;
    // The source goes in first, as a copy with its own record. Drops has removed the results with
    // its GUID, so it is not listed twice.
    if (source && source->GetFileRecord()) {
        auto record = std::make_unique<CT_FileInfo>();
        (void)source->GetFileRecord()->CopyTo(*record);
        auto info = std::make_unique<SearchMatchInfo>();
        info->relevance = kSourceRelevance;
        if (const auto* hit = dynamic_cast<const CSearchResultObject*>(source.get()); hit && hit->GetResultInfo())
            info->texts = hit->GetResultInfo()->texts;
        auto object = std::make_unique<CSearchResultObject>(sourceKey.c_str());
        object->SetFileRecord(record.release());
        object->SetMatchInfo(std::move(info));
        if (AddLiveObject(*files, std::move(object)) > 0)
            ++added;
    }
    for (const auto* result : kept) {
        // The member's own file is listed from its local row as it stands; a foreign one gets the
        // reply's values written over the record, and its peer is entered below.
        const bool own = SameGuidKey(result->PeerGUID, m_settings.clientGuid);
        std::unique_ptr<CT_FileInfo> record;
        // The row can be moved out of the map because Drops lets a FileGUID through once, so no
        // later result needs it.
        if (auto local = localRows.find(result->FileGUID); local != localRows.end())
            record = std::move(local->second);
        else
            record = std::make_unique<CT_FileInfo>();
        if (!own)
            FillFromResult(*record, *result);
        auto info = std::make_unique<SearchMatchInfo>();
        // A result without a ranking counts as 0.0, well above the -1000.0 of the source picture.
        info->relevance = result->Ranking.value_or(0.0);
        info->texts = result->AlbumDescriptions;
        GuidKey key;
        key.SetStdString(result->FileGUID);
        auto object = std::make_unique<CSearchResultObject>(key.c_str());
        object->SetFileRecord(record.release());
        object->SetMatchInfo(std::move(info));
        if (AddLiveObject(*files, std::move(object)) > 0)
            ++added;
        if (!own)
            EnterPeer(*result);
    }
    files->SetNotify(true);
    return added;
}

void CSearchReplyProcessor::EnterPeer(const csm::SearchResult& result)
{
    // One contact update per peer, however many files it offers: five hits from one peer reach
    // FillContact at most once.
    if (!m_peersSeen.insert(result.PeerGUID).second)
        return;
    CBaseCollection* const contacts = ContactCollection.load();
    if (!contacts)
        return;
    CLiveObjectPtr<CLiveObject> known;
    known.Attach(FindContactObject(result.PeerGUID.c_str()));
    if (CT_ContactBaseInfo* const contact = ContactRecord(known.get())) {
        FillContact(*contact, result);
        // A contact already online keeps its status; only its addresses and names are refreshed.
        // The change is announced once the record is complete.
        if (!IsContactRecordOnline(*contact))
            contact->StatusFlag.SetValue("0001");
        NotifyContactChanged(result.PeerGUID);
        return;
    }
    // Known for this session only: nothing is written to the database.
    auto contact = std::make_unique<CT_ContactBaseInfo>();
    contact->UserGUID.SetValue(result.PeerGUID);
    FillContact(*contact, result);
    contact->ThemToMeTypeFlag.SetValue("0001");
    contact->MeToThemTypeFlag.SetValue("0001");
    contact->StatusFlag.SetValue("0001");
    (void)AddRecordObject<CLiveContactObject>(*contacts, std::move(contact));
}
