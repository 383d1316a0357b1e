/*
 * Matches inbox type codes as whole strings, so "11" does not count as "0011".
 */
#include "netcore/requests/InboxTypeChecks.h"

bool IsInboxType0011(std::string_view type)
{
    return type == "0011";
}

bool IsInboxType0000Or0001(std::string_view type)
{
    return type == "0000" || type == "0001";
}

bool IsInboxType1505Or1506(std::string_view type)
{
    return type == "1505" || type == "1506";
}
