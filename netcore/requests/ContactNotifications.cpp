/*
 * Tells peers about this client's status, albums, profile and slots, and asks contacts for theirs.
 * The forms for many contacts walk the contact collection and call a sender for one peer on each
 * record that passes; that sender builds a ccm message, fills its payload and hands it to the send
 * functions. The reply event passed along decides whether an answer is expected. The two sign-out
 * functions take their own path: one gathers ids for a single multicast, the other sends a message
 * to the servers.
 */
#include "netcore/requests/ContactNotifications.h"

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "database/tables/LiveDBObjects.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/requests/SendFunctions.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerChatMessages.h"

#include <algorithm>
#include <functional>
#include <set>

namespace {

constexpr int kPeerTimeoutSeconds = 60;

// `replyEvent` takes the peer's answer, or null for a notice that expects
// none (it then goes as a message, without an answer or a time-out).
template <class T>
void SendPeerRequest(const std::string& peerId, CLiveEvent* replyEvent, const std::function<void(T&)>& fill = {})
{
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    // The payload lives inside `message`, so it must be filled before the message is moved into
    // the send call.
    T& payload = message->request->Add<T>();
    if (fill)
        fill(payload);
    GuidKey key;
    key.SetStdString(peerId);
    (void)SendClientMessage(std::move(message), key.c_str(), replyEvent, false, kPeerTimeoutSeconds);
}

// Every contact record that passes the test, with the user GUID.
void ForEachOnlineContact(const std::function<void(const CT_ContactBaseInfo&)>& send, bool confirmedOnly = false)
{
    CBaseCollection* const contacts = ContactCollection.load();
    // The user's own status is tested once, before the walk; a signed-out client sends nothing.
    if (!IsOnline() || contacts == nullptr)
        return;
    std::vector<CLiveObject*> objects;
    contacts->GetObjects(objects);
    for (CLiveObject* const object : objects) {
        const auto* const record = ContactRecord(object);
        if (record != nullptr && IsContactRecordOnline(*record) && (!confirmedOnly || IsConfirmedContact(*record, true)))
            send(*record);
    }
    // The references are dropped after the whole walk, so each record stays valid while `send`
    // reads it.
    ReleaseLiveObjects(objects);
}

std::uint32_t ReadDWORD(const char* name)
{
    // Stays 0 when there is no user session, so the slot counts then go out as 0.
    std::uint32_t value = 0;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD(name, value);
    return value;
}

} // namespace

void NotifyContactsAlbumUpdate()
{
    ForEachOnlineContact([](const CT_ContactBaseInfo& c) { SendPeerRequest<ccm::AlbumUpdate>(c.UserGUID.GetValue(), nullptr); });
}

void NotifyContactsProfileChange()
{
    ForEachOnlineContact(
        [](const CT_ContactBaseInfo& c) { SendPeerRequest<ccm::ProfileChangeNotify>(c.UserGUID.GetValue(), nullptr); });
}

void NotifyContactsOnlineStatus()
{
    ForEachOnlineContact([](const CT_ContactBaseInfo& c) { SendOnlineStatusUpdate(c.UserGUID.GetValue()); });
}

void QueryContactsOnlineStatus()
{
    // The `true` narrows the walk to contacts that are confirmed or have a request pending; the
    // notices above go to online contacts of any relation.
    ForEachOnlineContact([](const CT_ContactBaseInfo& c) { SendGetOnlineStatus(c.UserGUID.GetValue()); }, true);
}

void NotifyContactsSlotCount()
{
    ForEachOnlineContact([](const CT_ContactBaseInfo& c) { SendSlotCount(c.UserGUID.GetValue()); });
}

void SendSlotCount(const std::string& peerId)
{
    const std::uint32_t total = ReadDWORD("TotalSlots");
    // Keeps the reported active count within the total: 8 active of 5 total is sent as 5 of 5, and
    // a total of 0 is sent as 0 of 0.
    const std::uint32_t active = std::min(total, ReadDWORD("ActiveSlots"));
    SendPeerRequest<ccm::NotifySlotCount>(peerId, nullptr, [&](ccm::NotifySlotCount& slots) {
        slots.Total = static_cast<std::int32_t>(total);
        slots.Active = static_cast<std::int32_t>(active);
    });
}

void SendInformPeerType(const std::string& peerId)
{
    // Used as it stands when the peer has no contact record. A known contact's flag replaces it,
    // and the "0005" test below then applies to that flag.
    std::string type = "0001";
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(peerId.c_str()));
    if (const auto* const record = ContactRecord(contact.get()))
        type = record->ThemToMeTypeFlag.GetValue();
    if (type == "0005")
        type = "0003";
    // Capturing `type` by reference is sound because the filler runs before SendPeerRequest
    // returns.
    SendPeerRequest<ccm::InformPeerType>(peerId, GetClientResponseEvent(), [&](ccm::InformPeerType& inform) { inform.Type = type; });
}

void SendOnlineStatusUpdate(const std::string& peerId)
{
    // Read anew for each peer, so a status changed during a walk over the contacts reaches the
    // later ones.
    std::string status;
    GetOnlineStatus(status);
    SendPeerRequest<ccm::OnlineStatusUpdate>(peerId, nullptr, [&](ccm::OnlineStatusUpdate& update) { update.StatusCode = status; });
}

void SendGetOnlineStatus(const std::string& peerId)
{
    SendPeerRequest<ccm::GetOnlineStatus>(peerId, GetClientResponseEvent());
}

bool SendPermissionUpdate(const std::string& peerId)
{
    SendPeerRequest<ccm::PermissionUpdate>(peerId, GetClientResponseEvent());
    return true;
}

bool SendOfflineStatusToContacts(CLiveEvent* replyEvent)
{
    // Holds copies of the ids, so the objects can be released before the message is built. Unlike
    // ForEachOnlineContact, this walk does not ask whether the user is online, so it also works
    // once the own status is already "0000".
    std::set<std::string> online;
    if (CBaseCollection* const contacts = ContactCollection.load()) {
        std::vector<CLiveObject*> objects;
        contacts->GetObjects(objects);
        for (CLiveObject* const object : objects) {
            const auto* const record = ContactRecord(object);
            if (record != nullptr && IsContactRecordOnline(*record))
                online.insert(record->UserGUID.GetValue());
        }
        ReleaseLiveObjects(objects);
    }
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    // The code is fixed rather than read from the settings, so contacts are told "0000" whatever
    // status is stored at this moment.
    message->request->Add<ccm::OnlineStatusUpdate>().StatusCode = "0000";
    return SendMulticastMessage(std::move(message), online, replyEvent);
}

bool SendClientLogoff(CLiveEvent* replyEvent)
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    message->request->Add<csm::ClientLogoff>();
    return SendServerMessage(std::move(message), replyEvent);
}
