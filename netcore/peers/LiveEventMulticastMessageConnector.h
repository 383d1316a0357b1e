#pragma once

#include "netcore/peers/IClientMulticastMessageEventHandler.h"

class CLiveEvent;

// The outcome of one message to many peers as a list on the sender's event:
// (0, message) when delivered, (code, message) on a failure. Nothing is
// fired without an event. Made as RefCountImpl.
class CLiveEventMulticastMessageConnector : public IClientMulticastMessageEventHandler {
public:
    explicit CLiveEventMulticastMessageConnector(CLiveEvent* event);
    ~CLiveEventMulticastMessageConnector() override;
    CLiveEventMulticastMessageConnector(const CLiveEventMulticastMessageConnector&) = delete;
    CLiveEventMulticastMessageConnector& operator=(const CLiveEventMulticastMessageConnector&) = delete;

    void OnDelivered(const std::set<std::string>& destinations, MixinRefCountedImpl<ccm::message>* message) override;
    void OnFailure(const std::set<std::string>& destinations, MixinRefCountedImpl<ccm::message>* message,
                   VNCResult code) override;

private:
    void Fire(VNCResult code, MixinRefCountedImpl<ccm::message>* message);

    CLiveEvent* m_event; // one reference held
};
