#include "protocol/StreamControlMessage.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<OpenStream>;
template class BoundDocument<CloseStream>;
template class BoundDocument<RemoteCloseStream>;
template class BoundDocument<SendUpstreamMessage>;
template class BoundDocument<StreamControlMessage>;
