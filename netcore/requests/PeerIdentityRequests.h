#pragma once

#include <memory>
#include <string>
#include <vector>

class IServerReplyCore;
namespace csm {
class PeerNetworkIdentity;
}

// The identities of peers asked of the server and not yet answered, and the
// identity lock that guards them for the whole of each operation below
// (answers included, database waits and all). Nothing here takes the lock
// while holding another lock of its own.

// Asks the server about every listed peer that is neither pending nor
// online, in one GetPeerNetworkIdentity; nothing is sent when none is left.
void RequestPeerNetworkIdentities(const std::vector<std::string>& peerIds);
void RequestPeerNetworkIdentity(const std::string& peerId);
// Forgets every pending question (the client went offline).
void ClearPendingIdentityRequests();
// Forgets the questions of one exchange that has ended, answered or not: a
// peer the answer did not name, or whose exchange failed (the server was
// out of reach), is asked again the next time it is looked for.
void ReleasePendingIdentityRequests(const std::vector<std::string>& peerIds);
// Applies the server's answer: each peer's identity into its contact record
// (a new contact when unknown), its status, its relayed routes dropped from
// the core when there is one; the user's own entry sets the screen name,
// language and country instead.
void Process_GetPeerNetworkIdentityResponse(IServerReplyCore* core,
                                            const std::vector<std::unique_ptr<csm::PeerNetworkIdentity>>& entries);

// The pending ids, for tests and the connection status dialog.
std::vector<std::string> GetPendingIdentityRequests();
