/*
 * Builds server requests for a member's profile and avatar list and sends them with the response
 * handler's event as reply event, so that the answers are dealt with later on that handler's
 * thread.
 */
#include "netcore/requests/ProfileRequests.h"

#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "protocol/CsmMessage.h"
#include "protocol/ProfileMessages.h"

void RequestPeerProfile(const std::string& userGuid)
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    auto& profile = message->request->Add<csm::GetPeerProfile>();
    // The response handler reads this GUID back from the sent request to know whose profile the
    // answer is.
    profile.PeerGUID = userGuid;
    profile.FieldList = std::make_unique<csm::FieldList>();
    profile.FieldList->Fields = {"Name", "City", "Country", "Birthdate", "Gender", "Bio", "Email", "Website"};
    (void)SendServerMessage(std::move(message), GetServerResponseEvent());
}

void RequestPeerAvatarList(const std::string& userGuid)
{
    auto message = std::make_unique<csm::message>();
    message->request = std::make_unique<csm::request>();
    message->request->Add<csm::GetPeerAvatarList>().PeerGUID = userGuid;
    (void)SendServerMessage(std::move(message), GetServerResponseEvent());
}
