#pragma once

#include "core/live/ArgList.h"
#include "protocol/VNCResult.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CLiveEvent;
struct ImageRequestItem;
namespace ccm {
class message;
}
namespace csm {
class message;
}

// Sends a request to the servers: its request part is taken over, and the
// outcome fires on the reply event as (code, request, reply, context). The
// context is freed with `freeContext` (when given) once the fired list is
// released, or at once when the send is refused. True when the core took it.
[[nodiscard]] bool SendServerMessage(std::unique_ptr<csm::message> message, CLiveEvent* replyEvent,
                                     std::uintptr_t context = 0, ArgFreeFunc freeContext = nullptr);

// Sends a peer message to one member: its request part is taken over. The
// outcome fires on the reply event (none: nothing is fired); with the relay
// flag an unanswered message goes to the server after the time-out and
// reads as answered. True when the core took it.
[[nodiscard]] bool SendClientMessage(std::unique_ptr<ccm::message> message, const std::string& peerId,
                                     CLiveEvent* replyEvent, bool relayFallback, int timeoutSeconds);
// A GetAlbumInfoList with GetHierarchy true to the peer, whose answer fires
// on the reply event (60 seconds at most). True when the core took it.
[[nodiscard]] bool SendAlbumListRequest(const std::string& peerId, CLiveEvent* replyEvent);
// One peer message to several members; the outcome as (code, message).
[[nodiscard]] bool SendMulticastMessage(std::unique_ptr<ccm::message> message, const std::set<std::string>& peerIds,
                                        CLiveEvent* replyEvent);

// Pushes the pictures a member asked for to that member; the records stay
// the caller's. The outcome fires as (code, peer key) when an event is
// given. True when the core took it.
[[nodiscard]] bool SendClientImage(const std::vector<ImageRequestItem>& pictures, const std::string& peerId,
                                   CLiveEvent* replyEvent);
// Asks a member for pictures; they arrive as pictures pushed by the other
// side. With a reply event the member's answer fires on it as (code,
// request, reply, ...), a failure with a code other than 0, within
// timeoutSeconds. True when the request went out.
[[nodiscard]] bool RequestImagesFromPeer(const std::vector<ImageRequestItem>& pictures, const std::string& peerId,
                                         CLiveEvent* replyEvent = nullptr, int timeoutSeconds = 0);

// The blocking exchange: sends a copy of the request (which stays the
// caller's, untouched) and waits for the outcome. 0 with the server's answer
// moved into `reply` (whose earlier parts are replaced and freed), else the
// core's result code; -1 when no outcome came.
[[nodiscard]] VNCResult Sync_SendServerMessage(const csm::message& request, csm::message& reply);
