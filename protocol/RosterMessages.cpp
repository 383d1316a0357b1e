/*
 * Compiles the reading and writing of the roster and pending action documents in one place.
 * Instantiation needs the complete class of each document, which including the header provides.
 */
#include "protocol/RosterMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::GetPrePopulatedRoster>;
template class BoundDocument<csm::RosterSubItem>;
template class BoundDocument<csm::RosterItem>;
template class BoundDocument<csm::GetPrePopulatedRosterResponse>;
template class BoundDocument<csm::Action>;
template class BoundDocument<csm::GetPendingActions>;
template class BoundDocument<csm::GetPendingActionsResponse>;
template class BoundDocument<csm::PurgeActions>;
template class BoundDocument<csm::PurgeActionsResponse>;
