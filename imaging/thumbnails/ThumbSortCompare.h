#pragma once

#include "core/live/LiveCollection.h"

#include <cstdint>

class CLiveObject;

// The sort orders of the thumbnail views. Each compare function answers 1
// when a belongs strictly before b and 0 otherwise, so that it is a strict
// weak ordering and the collection's stable sort keeps the order of items
// that tie. Navigation items come first whatever the key: the parent album
// ("ALUP"), then the sub-albums ("ALDN") by name, then the ordinary items by
// the key, ties broken by the name (case-insensitive); items equal by key
// and name tie. Objects are thumbnail objects (CLiveThumbObject); one
// without a file record sorts as an ordinary item with empty fields.
int CompareByName(CLiveObject* a, CLiveObject* b, std::uintptr_t userData);
// The stored date texts, which sort by time: year first.
int CompareByDate(CLiveObject* a, CLiveObject* b, std::uintptr_t userData);
int CompareByContentType(CLiveObject* a, CLiveObject* b, std::uintptr_t userData);
// Larger files first.
int CompareBySize(CLiveObject* a, CLiveObject* b, std::uintptr_t userData);
int CompareByDescription(CLiveObject* a, CLiveObject* b, std::uintptr_t userData);
// The search hit's relevance, smaller first; a relevance that is not a
// number, and an object that is no search hit, sort after every number.
int CompareByScore(CLiveObject* a, CLiveObject* b, std::uintptr_t userData);

// The values of the "SortBy" setting.
enum SortByValue : int {
    kSortByName = 1,
    kSortByDate = 2,
    kSortBySize = 3,
    kSortByContentType = 4,
    kSortByDescription = 5,
};

// The compare function of a "SortBy" value; null outside 1 to 5.
CollectionSortCallback GetSortCompare(int sortBy);
