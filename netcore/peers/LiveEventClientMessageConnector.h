#pragma once

#include "netcore/peers/IClientMessageEventHandler.h"

class CLiveEvent;

// Turns the outcome of one peer request into a list fired on the sender's
// event: (0, owned peer key, request, reply, signature state) on a reply —
// a relayed message reads as answered, with MessageRelayedResponse, an ACK
// of code 0 and state 0 — and (code, owned peer key, request) on a failure.
// Nothing is fired without an event. Made as RefCountImpl.
class CLiveEventClientMessageConnector : public IClientMessageEventHandler {
public:
    explicit CLiveEventClientMessageConnector(CLiveEvent* event);
    ~CLiveEventClientMessageConnector() override;
    CLiveEventClientMessageConnector(const CLiveEventClientMessageConnector&) = delete;
    CLiveEventClientMessageConnector& operator=(const CLiveEventClientMessageConnector&) = delete;

    void OnReply(const std::string& peerId, MixinRefCountedImpl<ccm::message>* request,
                 MixinRefCountedImpl<ccm::message>* reply, SignatureStatus status) override;
    void OnRelayedToServer(const std::string& peerId, MixinRefCountedImpl<ccm::message>* request) override;
    void OnFailure(const std::string& peerId, MixinRefCountedImpl<ccm::message>* request, VNCResult code) override;

private:
    CLiveEvent* m_event; // one reference held
};
