#pragma once

#include "core/live/LiveImageDescriptor.h"
#include "core/live/LiveObject.h"
#include "imaging/LiveThumbObject.h"

#include <string>
#include <vector>

class CBaseCollection;
class CLiveImageCache;
class Dispatcher;

// Where a view's remote thumbnail pass sends the items it must pull from
// the members that own them; the transfer side implements it.
class IRemotePullIssuer {
public:
    virtual ~IRemotePullIssuer() = default;

    // At most this many items go in one pull.
    static constexpr std::size_t kMaxPullItems = 24;

    // One member's items with the variant wanted of each, in item order, and
    // where the pictures go: the cache, the collection told of each item
    // that got one and, when not null, the database dispatcher that stores
    // them as the files' thumbnails.
    struct Pull {
        std::vector<CLiveObjectPtr<CLiveThumbObject>> items;
        std::vector<CLiveImageDescriptor> descriptors;
        CBaseCollection* collection = nullptr;
        Dispatcher* database = nullptr;
        CLiveImageCache* cache = nullptr;
    };

    // Starts the pull of the owner's items (the owner's client GUID) from
    // whoever serves the files' machine now; false when it cannot be
    // started, and the items stay without a picture until the view asks
    // again.
    virtual bool IssueRemotePull(const std::string& ownerGuid, Pull pull) = 0;
    // Whether a pull issued and not yet ended asks for that variant of that
    // file: a view that asks again meanwhile (after a sort, say) is not to
    // download it twice.
    virtual bool IsPullPending(const CLiveImageDescriptor& descriptor) const = 0;
};
