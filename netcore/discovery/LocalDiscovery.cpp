#include "netcore/discovery/LocalDiscovery.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<LocalDiscovery>;
template class BoundDocument<LocalDiscovery::Query>;
template class BoundDocument<LocalDiscovery::Announce>;
