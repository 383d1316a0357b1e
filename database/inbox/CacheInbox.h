#pragma once

#include "core/live/CacheStringToPtr.h"

#include <memory>
#include <vector>

class CT_InBox;

// UniGuid text to an owned inbox record (CT_InBox); the records are deleted
// with the cache.
class CCacheInbox : public CCacheStringToPtr {
public:
    CCacheInbox() = default;
    ~CCacheInbox() override;

    void RemoveAll() override;
    // Hands every record over and empties the map.
    std::vector<std::unique_ptr<CT_InBox>> TakeAll();
};
