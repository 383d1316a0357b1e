#pragma once

#include "update/aku10.h"

#include <string_view>

// The update offer lists that cross the library's boundary: plain C
// structures from malloc, every text its own copy, so that no C++ type's
// rules reach the host.

// A new empty list (the one empty node); throws std::bad_alloc.
ProductUpdateList* newUpdateList();
// Frees every record with its texts and installer path, and every node.
void freeUpdateList(ProductUpdateList* list);
// Appends a deep copy of the record at the tail (installer path null).
void appendRecordCopy(const ProductUpdateRecord& record, ProductUpdateList* list);
// The first record with these exact texts, or null.
ProductUpdateRecord* findUpdateRecord(const char* guid, const char* state, const char* locale,
                                      const ProductUpdateList* list);
// The records in order, up to the first node without one.
int countUpdateRecords(const ProductUpdateList* list);

// A malloc'ed zero-terminated copy of the text (null for null).
char* copyText(const char* text);
AkuWideChar* copyWideText(const AkuWideChar* text);
AkuWideChar* copyWideText(std::u16string_view text);
