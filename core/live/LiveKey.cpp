/*
 * Orders keys by at most GuidKey::kLength characters, ignoring letter case.
 */
#include "core/live/LiveKey.h"

#include <strings.h>

int CompareLiveKeys(const char* a, const char* b)
{
    return strncasecmp(a, b, GuidKey::kLength);
}
