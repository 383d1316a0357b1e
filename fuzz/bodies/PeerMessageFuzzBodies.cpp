/*
 * Checks peer messages and stream descriptors through the shared CheckDocument, adding for
 * messages a look at the payload slots of request and response.
 */
#include "fuzz/bodies/DocumentCheck.h"
#include "fuzz/bodies/FuzzBodies.h"

#include "protocol/CcmMessage.h"
#include "protocol/CcmPayloads.h"
#include "protocol/StreamDescriptor.h"

#include <string_view>

namespace {

std::string InspectPayloads(const ccm::message& message)
{
    // The response is looked at only when the request shows no fault, so the first fault is the
    // one reported.
    std::string fault = CheckSlotKinds(message.request.get(), ccm::RequestPayloads{});
    return fault.empty() ? CheckSlotKinds(message.response.get(), ccm::ResponsePayloads{}) : fault;
}

} // namespace

std::string CheckPeerMessage(std::string_view text)
{
    return CheckDocument<ccm::message>(text, &InspectPayloads);
}

std::string FuzzPeerMessage(const std::uint8_t* data, std::size_t size)
{
    // A peer sends messages, and a stream descriptor when a stream opens.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string fault = CheckPeerMessage(text);
    return fault.empty() ? CheckDocument<ccm::StreamDescriptor>(text) : fault;
}
