#include "protocol/InvitationPackage.h"

template class BoundDocument<Misc::Sender>;
template class BoundDocument<Misc::InviteContentContainer>;
template class BoundDocument<Misc::EmailInvite>;
template class BoundDocument<Misc::VadroPackage>;
