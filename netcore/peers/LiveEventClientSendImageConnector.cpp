/*
 * Reports the end of a picture send on the sender's event; both outcomes meet in Fire, so their
 * lists have the same shape and differ only in the code.
 */
#include "netcore/peers/LiveEventClientSendImageConnector.h"

#include "netcore/peers/PeerMessageArgs.h"

CLiveEventClientSendImageConnector::CLiveEventClientSendImageConnector(CLiveEvent* event)
    : m_event(HoldEvent(event))
{
}

CLiveEventClientSendImageConnector::~CLiveEventClientSendImageConnector()
{
    LetGoEvent(m_event);
}

void CLiveEventClientSendImageConnector::OnComplete(const std::string& peerId)
{
    Fire(VNC_OK, peerId);
}

void CLiveEventClientSendImageConnector::OnFailure(const std::string& peerId, VNCResult code)
{
    Fire(code, peerId);
}

void CLiveEventClientSendImageConnector::Fire(VNCResult code, const std::string& peerId)
{
    // Tested before the list is built, so no owned peer key is made for a list that nothing would
    // fire.
    if (m_event == nullptr)
        return;
    ArgList args;
    args.AddValue(code);
    AddOwnedPeerKey(args, peerId);
    FireOrRelease(m_event, args);
}
