#pragma once

#include "platform/akv10/akv10.h"

#include <memory>
#include <string>

// An akv10 list, freed by akv10 with the object.
struct ProductVersionsDeleter {
    void operator()(AKQProductVersionList* list) const { akvDeallocateAKQProductVersionList(list); }
};
using ProductVersions = std::unique_ptr<AKQProductVersionList, ProductVersionsDeleter>;

// Whether the host's product list (walked to its end or its first empty
// node) holds an entry with that GUID, compared byte-wise.
bool listsProduct(const AKQProductVersionList* products, const std::string& guid);
