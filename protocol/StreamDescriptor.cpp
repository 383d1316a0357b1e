#include "protocol/StreamDescriptor.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<ccm::MediaStream>;
template class BoundDocument<ccm::ImageTransfer>;
template class BoundDocument<ccm::StreamDescriptor>;
