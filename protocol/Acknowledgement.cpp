#include "protocol/Acknowledgement.h"

template class BoundDocument<csm::Error>;
