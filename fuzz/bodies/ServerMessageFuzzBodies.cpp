/*
 * Parses the input as a server message document and then checks what the parser let in.
 * InspectPayloads goes to CheckDocument as an extra check: the request and response slots must
 * hold payload kinds that fit them, and the text inside pending actions is parsed as a document in
 * its turn. An empty string means no fault, and the first fault found is the one reported.
 */
#include "fuzz/bodies/DocumentCheck.h"
#include "fuzz/bodies/FuzzBodies.h"

#include "protocol/ActionBody.h"
#include "protocol/CsmMessage.h"
#include "protocol/CsmPayloads.h"
#include "protocol/RosterMessages.h"

#include <string_view>

namespace {

// The text of a pending action is a document of its own: a relayed peer
// message or a server action body, which the client reads in turn.
std::string CheckPendingActions(const csm::response* response)
{
    const auto* pending = response ? response->Get<csm::GetPendingActionsResponse>() : nullptr;
    if (!pending)
        return {};
    for (const auto& action : pending->Actions) {
        if (!action->Data)
            continue;
        std::string fault;
        // The action's type decides which parser its text must satisfy. For other types fault
        // stays empty, so their text is passed over.
        if (action->ActionType == csm::Action::kRelayedPeerMessage)
            fault = CheckPeerMessage(*action->Data);
        else if (action->ActionType == csm::Action::kServerAction)
            fault = CheckDocument<scm::Action>(*action->Data);
        if (!fault.empty())
            return "in the data of action " + action->ID + ": " + fault;
    }
    return {};
}

std::string InspectPayloads(const csm::message& message)
{
    if (std::string fault = CheckSlotKinds(message.request.get(), csm::RequestPayloads{}); !fault.empty())
        return fault;
    if (std::string fault = CheckSlotKinds(message.response.get(), csm::ResponsePayloads{}); !fault.empty())
        return fault;
    // The lookup runs for its own sake on a message whose slots have passed; the id is not
    // compared.
    int messageId = 0;
    GetServerMessageID(message, messageId);
    return CheckPendingActions(message.response.get());
}

} // namespace

std::string FuzzServerMessage(const std::uint8_t* data, std::size_t size)
{
    return CheckDocument<csm::message>(std::string_view(reinterpret_cast<const char*>(data), size),
                                       &InspectPayloads);
}
