/*
 * Orders keys by CompareLiveKeys; keys comparing as 0 count as equivalent.
 */
#include "core/GuidKeyLess.h"

#include "core/LiveKey.h"

bool GuidKeyLess::operator()(const std::string& a, const std::string& b) const
{
    return CompareLiveKeys(a.c_str(), b.c_str()) < 0;
}
