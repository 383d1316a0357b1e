#pragma once

#include "core/live/CacheStringToPtr.h"

// InviteGUID text to an owned invitation record (CT_InviteRecord) of one
// batch; the records are deleted with the cache.
class CBatchGuidToContainedPtrs : public CCacheStringToPtr {
public:
    CBatchGuidToContainedPtrs() = default;
    ~CBatchGuidToContainedPtrs() override;
    CBatchGuidToContainedPtrs(const CBatchGuidToContainedPtrs&) = delete;
    CBatchGuidToContainedPtrs& operator=(const CBatchGuidToContainedPtrs&) = delete;

    void RemoveAll() override;
};
