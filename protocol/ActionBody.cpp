/*
 * Emits the one compiled copy of the reading and writing code for the action documents. The list
 * runs parallel to the extern declarations in the header: a class declared extern there but left
 * out here can surface as an unresolved symbol at link time.
 */
#include "protocol/ActionBody.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<scm::PeerInvite>;
template class BoundDocument<scm::InviteViewNotification>;
template class BoundDocument<scm::InviteFailureNotification>;
template class BoundDocument<scm::InvitePublishNotification>;
template class BoundDocument<scm::InviteExpiryNotification>;
template class BoundDocument<scm::InviteRecipientStatus>;
template class BoundDocument<scm::InviteDeliveryNotification>;
template class BoundDocument<scm::FetchPrePopulatedRoster>;
template class BoundDocument<scm::URL>;
template class BoundDocument<scm::ServerMessage>;
template class BoundDocument<scm::RelayedPackage>;
template class BoundDocument<scm::ExternalRelay>;
template class BoundDocument<scm::ProfileUpdateNotification>;
template class BoundDocument<scm::Action>;
