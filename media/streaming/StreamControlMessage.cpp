/*
 * Instantiates the message classes' document code once, matching the header's extern declarations.
 */
#include "media/streaming/StreamControlMessage.h"

template class BoundDocument<remote_control::Run>;
template class BoundDocument<remote_control::Stop>;
template class BoundDocument<remote_control::Seek>;
template class BoundDocument<remote_control::StreamControlMessage>;
