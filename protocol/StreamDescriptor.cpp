#include "protocol/StreamDescriptor.h"

template class BoundDocument<ccm::MediaStream>;
template class BoundDocument<ccm::ImageTransfer>;
template class BoundDocument<ccm::StreamDescriptor>;
