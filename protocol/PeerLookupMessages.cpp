/*
 * Emits the reading and writing code of the member lookup and relay documents once for the
 * program. Each extern template line in the header needs its definition here, or code using that
 * document fails to link.
 */
#include "protocol/PeerLookupMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::FindPeer>;
template class BoundDocument<csm::Peer>;
template class BoundDocument<csm::FindPeerResponse>;
template class BoundDocument<csm::GetPeerNetworkIdentity>;
template class BoundDocument<csm::NetworkInfo>;
template class BoundDocument<csm::PeerNetworkIdentity>;
template class BoundDocument<csm::GetPeerNetworkIdentityResponse>;
template class BoundDocument<csm::UpdateNetworkIdentity>;
template class BoundDocument<csm::UpdateNetworkIdentityResponse>;
template class BoundDocument<csm::ClientRelay>;
template class BoundDocument<csm::ClientRelayResponse>;
