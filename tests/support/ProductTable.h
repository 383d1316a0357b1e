#ifndef TESTS_SUPPORT_PRODUCTTABLE_H
#define TESTS_SUPPORT_PRODUCTTABLE_H

/* What a host tells the product-line libraries about its installed
 * products, from a small table: the host's product list of GUIDs, and an
 * installation-info callback that fills each entry of an akv10 list from
 * the table row of its GUID. Plain C, for the C host and the C++ tests. */

#include "platform/akv10/akv10.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One installed product; texts may be null. */
typedef struct ProductRow {
    const char* guid;
    uint8_t installed;
    const char* state;
    const char* version;
    const char* locale;
} ProductRow;

typedef struct ProductTable {
    const ProductRow* rows;
    size_t rowCount;
    /* Told every GUID a callback list asks about, in order; may be null. */
    void (*onAsk)(const char* guid, void* context);
    void* onAskContext;
} ProductTable;

/* The host's product list: an akv10 list of the GUIDs, freed with
 * akvDeallocateAKQProductVersionList. */
AKQProductVersionList* productTableList(const char* const* guids, size_t count);

/* The installation-info callback; `table` is a ProductTable. Entries whose
 * GUID has no row stay as akv10 made them (not installed, no state). The
 * row's texts are pointed to, not copied: the table outlives the list. */
void productTableFill(AKQProductVersionList* list, void* table);

#ifdef __cplusplus
}
#endif

#endif
