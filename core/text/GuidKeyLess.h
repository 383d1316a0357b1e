#pragma once

#include <string>

// Orders maps and sets keyed by GUID texts as live keys compare: by at most
// the first 32 characters, ignoring letter case.
struct GuidKeyLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Whether two GUID texts name the same key in that order.
bool SameGuidKey(const std::string& a, const std::string& b);
