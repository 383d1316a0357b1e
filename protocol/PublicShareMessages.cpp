/*
 * Generates the reading and writing code of the public sharing, search and statistics documents.
 * The list matches the header's extern declarations one for one; a type left out here would be
 * unresolved at link time.
 */
#include "protocol/PublicShareMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::TwinspotSignature>;
template class BoundDocument<csm::SharedFile>;
template class BoundDocument<csm::PublicShareFileNotify>;
template class BoundDocument<csm::PublicShareFileNotifyResponse>;
template class BoundDocument<csm::TextSearch>;
template class BoundDocument<csm::PublicSearch>;
template class BoundDocument<csm::SearchResult>;
template class BoundDocument<csm::PublicSearchResponse>;
template class BoundDocument<csm::GetServerStats>;
template class BoundDocument<csm::GetServerStatsResponse>;
