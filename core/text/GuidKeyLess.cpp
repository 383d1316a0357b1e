#include "core/text/GuidKeyLess.h"

#include "core/live/LiveKey.h"

bool GuidKeyLess::operator()(const std::string& a, const std::string& b) const
{
    return CompareLiveKeys(a.c_str(), b.c_str()) < 0;
}
