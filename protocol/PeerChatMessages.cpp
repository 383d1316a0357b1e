/*
 * Holds the single compiled copy of these documents' reading and writing, which other sources
 * including the header link against.
 */
#include "protocol/PeerChatMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<ccm::SendChatMessage>;
template class BoundDocument<ccm::SendChatInvite>;
// UserAction, like ContactAction below, is no payload itself but an entry in a notice's list, and
// still needs its own instantiation.
template class BoundDocument<ccm::UserAction>;
template class BoundDocument<ccm::NotifyUserAction>;
template class BoundDocument<ccm::ContactAction>;
template class BoundDocument<ccm::NotifyContactAction>;
template class BoundDocument<ccm::SendComment>;
template class BoundDocument<ccm::ShareNotify>;
template class BoundDocument<ccm::ClaimCoupon>;
template class BoundDocument<ccm::ClaimCouponResponse>;
template class BoundDocument<ccm::OnlineStatusUpdate>;
template class BoundDocument<ccm::GetOnlineStatusResponse>;
template class BoundDocument<ccm::InformPeerType>;
template class BoundDocument<ccm::InformPeerTypeResponse>;
template class BoundDocument<ccm::NotifySlotCount>;
