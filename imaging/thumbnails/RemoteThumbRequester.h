#pragma once

#include "core/live/LiveImageDescriptor.h"
#include "core/live/LiveObject.h"
#include "imaging/LiveThumbObject.h"

#include <vector>

class CBaseCollection;
class CLiveImageCache;
class Dispatcher;
class ImageDispatch;

// Where a view's items of other members go for their thumbnails: one batch
// per paint, the objects in item index order with their descriptors. The
// remote picture side makes one current (CurrentInstance); until then such
// items stay pending.
class IRemoteThumbRequester {
public:
    virtual ~IRemoteThumbRequester() = default;

    struct Batch {
        std::vector<CLiveObjectPtr<CLiveThumbObject>> objects;
        std::vector<CLiveImageDescriptor> descriptors;
        CBaseCollection* collection = nullptr;
        Dispatcher* lookup = nullptr;
        CLiveImageCache* cache = nullptr;
        ImageDispatch* images = nullptr;
    };

    // Puts the batch's lookup at the front of the lookup dispatcher.
    virtual void RequestRemoteThumbs(Batch batch) = 0;
};
