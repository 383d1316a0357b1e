#include "protocol/StreamControlMessage.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<peer_stream::OpenStream>;
template class BoundDocument<peer_stream::CloseStream>;
template class BoundDocument<peer_stream::RemoteCloseStream>;
template class BoundDocument<peer_stream::SendUpstreamMessage>;
template class BoundDocument<peer_stream::StreamControlMessage>;
