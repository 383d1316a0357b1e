/*
 * Holds the one compiled copy of the account documents' BoundDocument code.
 */
#include "protocol/AccountMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::EmailOptIn>;
// An extern line in the header without its match here can fail at link time.
template class BoundDocument<csm::CreateAccount>;
template class BoundDocument<csm::CreateAccountResponse>;
template class BoundDocument<csm::ValidateAccount>;
template class BoundDocument<csm::ValidateAccountResponse>;
template class BoundDocument<csm::ComponentValue>;
template class BoundDocument<csm::ComponentStats>;
template class BoundDocument<csm::ClientLogin>;
template class BoundDocument<csm::ClientLoginResponse>;
