/*
 * Reports the outcome of one message sent to many peers on the sender's event. Both callbacks
 * ignore the set of destinations and hand Fire only a code and the message, so a listener hears
 * about the send as a whole and not about single peers.
 */
#include "netcore/peers/LiveEventMulticastMessageConnector.h"

#include "netcore/peers/PeerMessageArgs.h"
#include "protocol/CcmMessage.h"

CLiveEventMulticastMessageConnector::CLiveEventMulticastMessageConnector(CLiveEvent* event)
    : m_event(HoldEvent(event))
{
}

CLiveEventMulticastMessageConnector::~CLiveEventMulticastMessageConnector()
{
    LetGoEvent(m_event);
}

void CLiveEventMulticastMessageConnector::OnDelivered(const std::set<std::string>&,
                                                      MixinRefCountedImpl<ccm::message>* message)
{
    Fire(VNC_OK, message);
}

void CLiveEventMulticastMessageConnector::OnFailure(const std::set<std::string>&,
                                                    MixinRefCountedImpl<ccm::message>* message, VNCResult code)
{
    Fire(code, message);
}

void CLiveEventMulticastMessageConnector::Fire(VNCResult code, MixinRefCountedImpl<ccm::message>* message)
{
    // Without an event the message is left alone: no list is built that would have to be released.
    if (m_event == nullptr)
        return;
    ArgList args;
    args.AddValue(code);
    AddPeerMessage(args, message);
    FireOrRelease(m_event, args);
}
