/*
 * Compiles the server envelope's documents and finds a request's MessageID through its slot table.
 */
#include "protocol/CsmMessage.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::message>;
template class BoundDocument<csm::GeneralErrorResponse>;
template class BoundDocument<csm::ACK>;
template class BoundDocument<csm::ClientLogoff>;
template class BoundDocument<csm::ClientLogoffResponse>;

bool GetServerMessageID(const csm::message& message, int& messageId)
{
    if (!message.request)
        return false;
    const int slot = message.request->FirstPresentSlot();
    // A negative slot means that the request holds no payload.
    if (slot < 0)
        return false;
    // Slot order decides, not the smaller ID: with both GetPeerProfile and SetProfile present the
    // result is 26, not 25.
    messageId = csm::request::kSlots[static_cast<std::size_t>(slot)].messageId;
    return true;
}
