#pragma once

#include <string_view>

// Tests of an inbox record's four-digit TypeFlag that the inbox window uses;
// exact comparisons.
bool IsInboxType0011(std::string_view type);
bool IsInboxType0000Or0001(std::string_view type);
bool IsInboxType1505Or1506(std::string_view type);
