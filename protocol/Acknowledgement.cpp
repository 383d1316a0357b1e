#include "protocol/Acknowledgement.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::Error>;
