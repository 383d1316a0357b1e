/*
 * Orders and matches GUID texts through one comparison, CompareLiveKeys.
 */
#include "core/text/GuidKeyLess.h"

#include "core/live/LiveKey.h"

bool GuidKeyLess::operator()(const std::string& a, const std::string& b) const
{
    return CompareLiveKeys(a.c_str(), b.c_str()) < 0;
}

bool SameGuidKey(const std::string& a, const std::string& b)
{
    const GuidKeyLess less;
    // Equivalence as std::map judges it: neither text sorts first.
    return !less(a, b) && !less(b, a);
}
