/*
 * Builds a product list from GUIDs and fills such lists in place from a caller's table, which
 * arrives through the untyped context pointer.
 */
#include "tests/support/ProductTable.h"

#include <string.h>

AKQProductVersionList* productTableList(const char* const* guids, size_t count)
{
    AKQProductVersionList* list = akvAllocateAKQProductVersionList();
    for (size_t i = 0; i < count; ++i)
        akvAddGuidToAKQProductVersionList(guids[i], list);
    return list;
}

void productTableFill(AKQProductVersionList* list, void* context)
{
    const ProductTable* table = (const ProductTable*)context;
    /* A null list, or a node without an entry, ends the walk. */
    for (; list && list->entry; list = list->next) {
        AKQProductVersion* entry = list->entry;
        /* Reported before the lookup, so GUIDs without a row are told too. */
        if (table->onAsk)
            table->onAsk(entry->guid, table->onAskContext);
        for (size_t i = 0; i < table->rowCount; ++i) {
            const ProductRow* row = &table->rows[i];
            if (row->guid && entry->guid && strcmp(row->guid, entry->guid) == 0) {
                entry->installed = row->installed;
                entry->state = row->state;
                entry->version = row->version;
                entry->locale = row->locale;
                /* The first matching row wins over later duplicates. */
                break;
            }
        }
    }
}
