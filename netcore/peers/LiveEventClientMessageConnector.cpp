/*
 * Packs the outcome of one peer request into an argument list and fires it on the sender's event.
 * The constructor takes hold of the event and the destructor lets it go, so it stays usable for
 * every callback in between. A relayed request takes the same path as a real answer.
 */
#include "netcore/peers/LiveEventClientMessageConnector.h"

#include "netcore/peers/PeerMessageArgs.h"
#include "protocol/CcmMessage.h"

CLiveEventClientMessageConnector::CLiveEventClientMessageConnector(CLiveEvent* event) : m_event(HoldEvent(event)) {}

CLiveEventClientMessageConnector::~CLiveEventClientMessageConnector()
{
    LetGoEvent(m_event);
}

void CLiveEventClientMessageConnector::OnReply(const std::string& peerId, MixinRefCountedImpl<ccm::message>* request,
                                               MixinRefCountedImpl<ccm::message>* reply, SignatureStatus status)
{
    if (m_event == nullptr)
        return;
    ArgList args;
    args.AddValue(0);
    AddOwnedPeerKey(args, peerId);
    AddPeerMessage(args, request);
    AddPeerMessage(args, reply);
    args.AddValue(static_cast<std::int32_t>(status));
    FireOrRelease(m_event, args);
}

void CLiveEventClientMessageConnector::OnRelayedToServer(const std::string& peerId,
                                                         MixinRefCountedImpl<ccm::message>* request)
{
    const auto relayed =
        RefPtr<MixinRefCountedImpl<ccm::message>>::Adopt(new RefCountImpl<MixinRefCountedImpl<ccm::message>>);
    relayed->response = ccm::MakeRelayedResponse();
    OnReply(peerId, request, relayed.get(), SignatureValid);
}

void CLiveEventClientMessageConnector::OnFailure(const std::string& peerId, MixinRefCountedImpl<ccm::message>* request,
                                                 VNCResult code)
{
    if (m_event == nullptr)
        return;
    ArgList args;
    // This list has three entries where a reply's has five, so a listener must look at the code
    // before it reads past the request.
    args.AddValue(code);
    AddOwnedPeerKey(args, peerId);
    AddPeerMessage(args, request);
    FireOrRelease(m_event, args);
}
