#pragma once

#include "protocol/MixinRefCountedImpl.h"

#include <set>
#include <string>
#include <vector>

class IClientMessageEventHandler;
class IClientMulticastMessageEventHandler;
class IClientSendImageEventHandler;
class IServerRequestEventHandler;
struct ImageRequestItem;
namespace ccm {
class message;
}
namespace csm {
class message;
}

// What the send functions need of the running core: the server and peer
// sends, each 0 or the core's reason for refusing it.
class IRequestSender {
public:
    virtual ~IRequestSender() = default;

    [[nodiscard]] virtual int SendServerMessage(MixinRefCountedImpl<csm::message>* request,
                                                IServerRequestEventHandler* handler) = 0;
    [[nodiscard]] virtual int SendClientMessage(const std::string& peerId, MixinRefCountedImpl<ccm::message>* message,
                                                bool relayFallback, int timeoutSeconds, bool compress,
                                                IClientMessageEventHandler* handler) = 0;
    [[nodiscard]] virtual int SendMulticastMessage(const std::set<std::string>& destinations,
                                                   MixinRefCountedImpl<ccm::message>* message, int timeoutSeconds,
                                                   bool compress, IClientMulticastMessageEventHandler* handler) = 0;
    [[nodiscard]] virtual int SendImage(const std::string& peerId, const std::vector<ImageRequestItem>& pictures,
                                        IClientSendImageEventHandler* handler) = 0;
    [[nodiscard]] virtual int RequestImages(const std::string& peerId, const std::vector<ImageRequestItem>& pictures,
                                            IClientMessageEventHandler* handler, int timeoutSeconds) = 0;
};

// The core registers itself from its start to its shut-down (null then);
// while none is registered the send functions refuse every send.
void SetRequestSender(IRequestSender* sender);
