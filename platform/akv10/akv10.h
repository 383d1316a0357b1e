#ifndef PLATFORM_AKV10_AKV10_H
#define PLATFORM_AKV10_AKV10_H

/* The outside library of installed product versions, as the product-line
 * libraries and their hosts see it: lists of entries, one per product GUID,
 * made, extended, searched and freed here and filled in by the hosts. Plain
 * C, so that hosts written in C include it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One product. akv10 makes the entry with a copy of the GUID and everything
 * else empty; the host's callbacks fill in the rest with texts of their own,
 * which stay the host's (akv10 never frees them) and must live until the
 * list is freed. */
typedef struct AKQProductVersion {
    char* guid;          /* the product GUID text, akv10's copy */
    uint8_t installed;   /* 1 installed, 0 not installed */
    const char* state;   /* the product's state, or null */
    const char* version; /* the installed version, dotted decimal, or null */
    const char* locale;  /* the product's language code, or null */
} AKQProductVersion;

/* A list is a pointer to its first node. A walk ends at a null next pointer
 * or at a node whose entry is null; an empty list is one node holding no
 * entry. */
typedef struct AKQProductVersionList {
    AKQProductVersion* entry;
    struct AKQProductVersionList* next;
} AKQProductVersionList;

/* A new empty list, freed with akvDeallocateAKQProductVersionList. */
AKQProductVersionList* akvAllocateAKQProductVersionList(void);
/* Appends an entry for the GUID (nothing for a null GUID or list). */
void akvAddGuidToAKQProductVersionList(const char* guid, AKQProductVersionList* list);
/* Frees the nodes, the entries and the GUID copies; null is ignored. */
void akvDeallocateAKQProductVersionList(AKQProductVersionList* list);
/* The first entry whose GUID equals the text byte-wise, or null. */
AKQProductVersion* akvGetAKQProductVersion(const char* guid, AKQProductVersionList* list);

#ifdef __cplusplus
}
#endif

#endif
