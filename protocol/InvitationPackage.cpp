#include "protocol/InvitationPackage.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<Misc::Sender>;
template class BoundDocument<Misc::InviteContentContainer>;
template class BoundDocument<Misc::EmailInvite>;
template class BoundDocument<Misc::VadroPackage>;
