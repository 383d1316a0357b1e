#pragma once

#include "imaging/thumbnails/ThumbRequestQueue.h"

#include <set>
#include <string>
#include <vector>

class CBaseCollection;
class CLiveImageCache;
class Dispatcher;
class ImageDispatch;

// Where a view's thumbnail lookups go.
struct ThumbLookupTargets {
    std::string cullKey;
    CBaseCollection* collection = nullptr;
    Dispatcher* lookup = nullptr;
    CLiveImageCache* cache = nullptr;
    ImageDispatch* images = nullptr;
};

struct ThumbLookupCounts {
    int local = 0;  // lookups queued for files of this computer
    int remote = 0; // items handed to the remote requester
};

// One batch of a view's thumbnail requests, in their order: a request whose
// key is in `requested` is skipped, else its key is added; navigation items
// ask for nothing; files of this computer get one lookup (CGetDBThumbCmd)
// each, all in one command at the front of the lookup dispatcher that runs
// them in order inside one transaction; the other items go to the current
// remote requester as one batch (none current: they stay pending). Nothing
// waits: the UI thread never blocks on a dispatcher here. A batch the
// dispatcher refuses is dropped, and its keys forgotten, so the items ask
// again when drawn.
ThumbLookupCounts RunThumbLookupBatch(std::vector<ThumbRequest> requests, std::set<std::string>& requested,
                                      const ThumbLookupTargets& targets);
