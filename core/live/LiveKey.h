#pragma once

#include "core/text/Guid.h"

// Keys of live objects and collections compare by their first 32
// characters, ignoring letter case: GUID texts that differ only in case are
// the same key. Negative, 0 or positive like strcmp.
int CompareLiveKeys(const char* a, const char* b);

struct LiveKeyLess {
    bool operator()(const GuidKey& a, const GuidKey& b) const
    {
        return CompareLiveKeys(a.text, b.text) < 0;
    }
};
