#pragma once

#include <memory>
#include <string>

namespace tulk::test {

class PeerClient;

// Adds chat to the client program of the peer rig, after the albums (it
// hands the requests that are not chat on to them): the commands of
// PeerChat, which stands with the chat code's tests in tests/ui/people/rig/.
// The chat lasts while the answer is held.
std::shared_ptr<void> AttachPeerChat(PeerClient& client, const std::string& userName);

} // namespace tulk::test
