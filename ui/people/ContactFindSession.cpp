/*
 * Runs a search of the member directory for a dialog and turns chosen results into contacts.
 * Choices gives the stored settings, Find sends one request and marks it pending, and OnReply
 * clears that mark and builds the rows. Add then takes one of those rows, checks its GUID again
 * and files the contact. The caller has to pass the answer to OnReply, since nothing else here
 * ends the pending state.
 */
#include "ui/people/ContactFindSession.h"

#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "core/text/ContactStringIds.h"
#include "core/text/Guid.h"
#include "database/people/BlockedContacts.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/signin/ServerErrorText.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerLookupMessages.h"
#include "ui/people/EmailAddress.h"
#include "ui/people/HistoryRecorder.h"

#include <strings.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace {

constexpr const char* kSearchByEmail = "0002";
constexpr const char* kSearchByName = "0005";

// An option counts as on only when it could be read and its value is not 0, so a missing option or
// missing settings give false.
bool Choice(CLiveOption* settings, const char* name)
{
    std::uint32_t value = 0;
    return settings != nullptr && settings->GetDWORD(name, value) != 0 && value != 0;
}

// Only the first 32 characters are compared, ignoring case. A shorter GUID is never taken as the
// user's own, and while the client has no GUID nothing matches.
bool IsOwnGuid(const std::string& guid)
{
    std::string own;
    (void)GetClientGUID(own);
    return !own.empty() && guid.size() >= 32 && strncasecmp(own.c_str(), guid.c_str(), 32) == 0;
}

} // namespace

FindChoices CContactFindSession::Choices() const
{
    return {Choice(m_settings, "SearchContactType"), Choice(m_settings, "SearchPeerOnline"),
            Choice(m_settings, "SearchPeerPublic")};
}

CContactFindSession::Start CContactFindSession::Find(const std::string& text, const FindChoices& choices,
                                                     CLiveEvent* replyEvent)
{
    if (text.empty())
        return Start::EmptyText;
    // Stored before the address is checked, so the choices are remembered even when the search
    // ends in BadEmail.
    if (m_settings != nullptr) {
        m_settings->SetDWORD("SearchContactType", choices.byEmail ? 1 : 0, false);
        m_settings->SetDWORD("SearchPeerOnline", choices.onlineOnly ? 1 : 0, false);
        m_settings->SetDWORD("SearchPeerPublic", choices.publicOnly ? 1 : 0, false);
    }
    if (choices.byEmail && !IsValidEmailAddress(text))
        return Start::BadEmail;
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    auto& find = message->request->Add<csm::FindPeer>();
    find.SearchText = text;
    find.SearchCode = choices.byEmail ? kSearchByEmail : kSearchByName;
    find.OnlineOnly = choices.onlineOnly;
    find.PublicOnly = choices.publicOnly;
    // The mark is set only once the request was accepted; set earlier, a refused request would
    // leave a search pending that no answer ends.
    if (!SendServerMessage(std::move(message), replyEvent))
        return Start::Refused;
    m_pending = true;
    return Start::Sent;
}

CContactFindSession::Reply CContactFindSession::OnReply(int result, const csm::message* request,
                                                        const csm::message* reply)
{
    m_pending = false;
    Reply answer;
    if (result != 0) {
        answer.error = GetServerErrorText(result, nullptr);
        return answer;
    }
    const csm::FindPeerResponse* const found =
        reply != nullptr && reply->response ? reply->response->Get<csm::FindPeerResponse>() : nullptr;
    if (found == nullptr) {
        answer.error = GetServerErrorText(0, reply);
    } else {
        // Counted before the filter below: 41 peers with two of them blocked show 39 rows and
        // still report the maximum, while exactly 40 report a complete search.
        answer.statusId = found->Peers.size() > kMaxMatches ? IDS_FIND_MAXIMUM : IDS_FIND_COMPLETE;
        for (const std::unique_ptr<csm::Peer>& peer : found->Peers) {
            if (!peer || IsOwnGuid(peer->GUID) || DB_IsBlockedContactCached(peer->GUID) != 0)
                continue;
            answer.peers.push_back({peer->GUID, peer->Name, peer->Username, peer->Alias, peer->Status});
        }
    }
    // The general handler also gets the response, after the rows were copied out of it, and even
    // when it holds no FindPeerResponse. A failed result returned earlier and does not get here.
    if (CServerResponseHandler* const handler = GetServerResponseHandler(); handler && reply && reply->response)
        handler->HandleResponse(request != nullptr ? request->request.get() : nullptr, reply->response.get(), 0);
    return answer;
}

CContactFindSession::Added CContactFindSession::Add(const FoundPeer& peer)
{
    if (peer.guid.size() < 32 || IsOwnGuid(peer.guid))
        return Added::Nothing;
    GuidKey key;
    key.SetStdString(peer.guid);
    if (!IsValidGuidString(key.c_str())) // it becomes a key of the contact rows
        return Added::Nothing;
    if (IsConfirmedContactGuid(key.c_str(), false))
        return Added::AlreadyListed;
    // Confirmed, and the member's identity asked of the server while it is not online.
    if (AddInvitationContact(key.c_str(), peer.username, peer.alias) == 0)
        return Added::Nothing;
    // Sent only after the contact was filed, so a member who could not be added is not told of it.
    SendContactAction(key.c_str());
    return Added::Added;
}
