#pragma once

#include "platform/akv10/akv10.h"
#include "update/aku10.h"

#include <string_view>

class ProductTable;

// Dotted versions compared part by part as numbers, a missing part counting
// 0 (1.2 equals 1.2.0, 1.10 is above 1.9); each part is its leading digits.
// Negative, 0 or positive as a is below, equal to or above b.
int compareVersions(std::string_view a, std::string_view b);

// Which offers of the table apply to the installation that the host wrote
// into the table's version list, in the language (and, with preference 1,
// in English too). Writes the chosen offer kind and description into the
// table's records. Without a filter: a new list for the caller. With one:
// the same list when one filtered product (GUID and state) has a free offer
// in the language, else null.
ProductUpdateList* decideUpdates(ProductTable& table, const AKQProductVersionList* filter, const char* language,
                                 int languagePreference);
