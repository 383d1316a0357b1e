#pragma once

#include "netcore/streams/IClientSendImageEventHandler.h"

class CLiveEvent;

// The outcome of one picture send as a list on the sender's event:
// (0, owned peer key) when every picture went out, (code, owned peer key)
// on a failure. Nothing is fired without an event. Made as RefCountImpl.
class CLiveEventClientSendImageConnector : public IClientSendImageEventHandler {
public:
    explicit CLiveEventClientSendImageConnector(CLiveEvent* event);
    ~CLiveEventClientSendImageConnector() override;
    CLiveEventClientSendImageConnector(const CLiveEventClientSendImageConnector&) = delete;
    CLiveEventClientSendImageConnector& operator=(const CLiveEventClientSendImageConnector&) = delete;

    void OnComplete(const std::string& peerId) override;
    void OnFailure(const std::string& peerId, VNCResult code) override;

private:
    void Fire(VNCResult code, const std::string& peerId);

    CLiveEvent* m_event; // one reference held
};
