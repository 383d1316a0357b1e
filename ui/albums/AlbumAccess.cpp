/*
 * Answers who can see an album and tells contacts when they gain access. The access questions
 * combine album records, stored permits and group membership. For notices, NotifyNewAlbumPermits
 * compares a new selection with the stored permits through ContactsToTellOfNewAccess, then hands
 * each contact found to TellContactOfAlbum. That uses the installed IShareNotifySender or, without
 * one, the network sender, which ends in SendShareNotify. The comparison reads the permits stored
 * at that moment, so it has to run before the new selection replaces them.
 */
#include "ui/albums/AlbumAccess.h"

#include "core/live/BaseCollection.h"
#include "core/live/CacheStringToPtr.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/Guid.h"
#include "core/text/GuidKeyLess.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumPermission.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/people/GroupFrontEnd.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "ui/albums/AlbumPermits.h"
#include "ui/albums/OwnAlbum.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "ui/albums/ShareNotifySender.h"

#include <memory>
#include <set>

namespace {

constexpr int kPeerTimeoutSeconds = 60;

std::vector<std::string> GroupMembers(const std::string& groupGuid)
{
    CCacheGroupGuidToListPtr members;
    std::vector<std::string> guids;
    // Zero from the fetch means failure and gives an empty list, so a group that cannot be read
    // adds nobody to the notices.
    if (DB_FetchContainedContacts(groupGuid, &members) == 0)
        return guids;
    for (const auto& [userGuid, row] : members.Map())
        guids.push_back(userGuid);
    return guids;
}

} // namespace

bool CanContactAccessAlbum(const std::string& contactGuid, const std::string& albumGuid, bool directly,
                           bool viaGroups)
{
    CLiveObjectPtr<CLiveObject> contact;
    // The smart pointer holds the found object for the whole function, so its table record stays
    // usable in the call at the end.
    contact.Attach(FindContactObject(contactGuid.c_str()));
    const auto* contactObject = dynamic_cast<CLiveContactObject*>(contact.get());
    const COwnAlbum album(albumGuid);
    // An unknown contact or an album without a record means no access; a failed lookup never
    // grants it.
    if (!contactObject || !album.record())
        return false;
    return CanContactAccessAlbumRecord(contactObject->GetTableRecord(), album.record(), directly, viaGroups);
}

bool IsAlbumSharedWithGroup(const std::string& groupGuid, const std::string& albumGuid)
{
    const COwnAlbum album(albumGuid);
    std::string carrier;
    // Permits are read from the carrier this call names, which need not be the album asked about.
    // Without a carrier, or with permits that cannot be loaded, the answer is false.
    if (!GetPermitCarrierGuid(album.record(), carrier))
        return false;
    CPrivateAccessSelection permits;
    if (!LoadAlbumPermits(carrier, permits))
        return false;
    for (const PrivateAccessEntry& entry : permits.Entries())
        if (entry.isGroup && entry.memberGuid == groupGuid)
            return true;
    return false;
}

std::vector<std::string> ContactsToTellOfNewAccess(const std::string& albumGuid,
                                                   const CPrivateAccessSelection& selection)
{
    std::vector<std::string> tell;
    CT_AlbumInfo album;
    // Only a private album has anyone to tell; for an unknown or non-private one the list is
    // empty.
    if (!DB_FindAlbumByGuid(albumGuid, &album) || !IsPrivateAlbum(&album))
        return tell;
    CPrivateAccessSelection current;
    (void)LoadAlbumPermits(albumGuid, current); // an unreadable list counts as empty: everyone is told
    // Someone can be reached both directly and through several groups. The set, ordered by GUID
    // key, lets each of them into the list once, while the vector keeps the order in which they
    // were found.
    std::set<std::string, GuidKeyLess> told;
    // Tests the stored permits, not the new selection: a contact counts as seeing the album when
    // named there or when a member of a group named there.
    const auto seesAlready = [&](const std::string& userGuid) {
        for (const PrivateAccessEntry& entry : current.Entries())
            if (entry.isGroup ? DB_IsContactInGroup(entry.memberGuid, userGuid) != 0
                              : SameGuidKey(entry.memberGuid, userGuid))
                return true;
        return false;
    };
    const auto add = [&](const std::string& userGuid) {
        // The insertion comes last because it also marks the contact as told; its second value is
        // false for a repeat.
        if (!userGuid.empty() && !seesAlready(userGuid) && told.insert(userGuid).second)
            tell.push_back(userGuid);
    };
    for (const PrivateAccessEntry& entry : selection.Entries()) {
        // Entries already stored bring no new access. Say A and group G with member B are stored,
        // and the selection adds C and group H with members A, B and C. C is added by name;
        // through H, A and B are passed over because they see the album already, and C because it
        // was just told. The result is C alone.
        if (current.Contains(entry.memberGuid))
            continue;
        if (!entry.isGroup)
            add(entry.memberGuid);
        else
            for (const std::string& member : GroupMembers(entry.memberGuid))
                add(member);
    }
    return tell;
}

// Call this before the new permits are stored. Afterwards every entry of the selection would count
// as already present, and nobody would be told.
void NotifyNewAlbumPermits(const std::string& albumGuid, const CPrivateAccessSelection& selection)
{
    const std::vector<std::string> tell = ContactsToTellOfNewAccess(albumGuid, selection);
    if (tell.empty())
        return;
    // The helper returns only GUIDs, so the album record is read again here for the notice's
    // contents. If the album cannot be found by now, no notice goes out.
    CT_AlbumInfo album;
    if (!DB_FindAlbumByGuid(albumGuid, &album))
        return;
    for (const std::string& contact : tell) // a contact out of reach learns of it when it next looks
        (void)TellContactOfAlbum(contact, album);
}

namespace {

// The program's sender: the notice goes to the contact through the network core.
class NetworkShareNotifySender final : public IShareNotifySender {
public:
    bool SendShareNotify(const std::string& contactGuid, const CT_AlbumInfo& album) override
    {
        // The leading :: selects the free function; without it the name would resolve to this
        // method, which would call itself without end.
        return ::SendShareNotify(contactGuid, album);
    }
};

} // namespace

bool TellContactOfAlbum(const std::string& contactGuid, const CT_AlbumInfo& album)
{
    static NetworkShareNotifySender network;
    IShareNotifySender* const sender = CurrentInstance<IShareNotifySender>::Get();
    // An installed sender takes precedence over the network one. The cast gives both branches the
    // interface type, as the conditional needs to yield a single reference.
    return (sender != nullptr ? *sender : static_cast<IShareNotifySender&>(network)).SendShareNotify(contactGuid, album);
}

// Builds a request with one ShareNotify, giving the member's own names from the settings, the
// album's identity and its private and adult marks, and sends it to one contact. The caller gets
// SendClientMessage's result unchanged.
bool SendShareNotify(const std::string& contactGuid, const CT_AlbumInfo& album)
{
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    ccm::ShareNotify& notice = message->request->Add<ccm::ShareNotify>();
    // A new GUID for each call, so two notices about the same album differ in their UniGUID.
    notice.UniGUID = CreateGuidString();
    notice.FromUserName = GetUserSettingText("Username");
    notice.FromAlias = GetUserSettingText("ScreenName");
    notice.AlbumGUID = album.AlbumGUID.GetValue();
    notice.AlbumName = album.AlbumName.GetValue();
    notice.IsPrivate = IsPrivateAlbum(&album);
    notice.IsAdult = IsAdultRatedAlbum(&album);
    // The contact's GUID goes through a GuidKey, so the send gets it in key form rather than as
    // the caller wrote it.
    GuidKey key;
    key.SetStdString(contactGuid);
    return SendClientMessage(std::move(message), key.c_str(), GetClientResponseEvent(), false, kPeerTimeoutSeconds);
}
