/*
 * Searches a linked product list for a GUID, passing over entries whose guid pointer is null.
 */
#include "adbanner/banner/ProductVersions.h"

bool listsProduct(const AKQProductVersionList* products, const std::string& guid)
{
    for (const AKQProductVersionList* node = products; node && node->entry; node = node->next) {
        if (node->entry->guid && guid == node->entry->guid)
            return true;
    }
    return false;
}
