#include "protocol/CsmMessage.h"

bool GetServerMessageID(const csm::message& message, int& messageId)
{
    if (!message.request)
        return false;
    const int slot = message.request->FirstPresentSlot();
    if (slot < 0)
        return false;
    messageId = csm::request::kSlots[static_cast<std::size_t>(slot)].messageId;
    return true;
}
