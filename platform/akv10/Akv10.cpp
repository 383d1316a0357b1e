#include "platform/akv10/akv10.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#define AKV10_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What the lists are made of crosses a C boundary: plain structures from
// malloc, so that no C++ type's rules reach the hosts.
template <typename T>
T* Allocate()
{
    return static_cast<T*>(std::calloc(1, sizeof(T)));
}

void FreeEntry(AKQProductVersion* entry)
{
    if (entry)
        std::free(entry->guid);
    std::free(entry);
}

// The entry, with a copy of the GUID; null when memory ran out.
AKQProductVersion* NewEntry(const char* guid)
{
    AKQProductVersion* entry = Allocate<AKQProductVersion>();
    if (entry && !(entry->guid = strdup(guid))) {
        std::free(entry);
        return nullptr;
    }
    return entry;
}

} // namespace

AKV10_EXPORT AKQProductVersionList* akvAllocateAKQProductVersionList(void)
{
    return Allocate<AKQProductVersionList>();
}

AKV10_EXPORT void akvAddGuidToAKQProductVersionList(const char* guid, AKQProductVersionList* list)
{
    if (!guid || !list)
        return;
    AKQProductVersionList* last = list;
    while (last->entry && last->next)
        last = last->next;
    if (!last->entry) {
        last->entry = NewEntry(guid);
        return;
    }
    AKQProductVersionList* node = Allocate<AKQProductVersionList>();
    if (!node)
        return;
    if (!(node->entry = NewEntry(guid))) {
        std::free(node);
        return;
    }
    last->next = node;
}

AKV10_EXPORT void akvDeallocateAKQProductVersionList(AKQProductVersionList* list)
{
    while (list) {
        AKQProductVersionList* next = list->next;
        FreeEntry(list->entry);
        std::free(list);
        list = next;
    }
}

AKV10_EXPORT AKQProductVersion* akvGetAKQProductVersion(const char* guid, AKQProductVersionList* list)
{
    for (; guid && list && list->entry; list = list->next) {
        if (list->entry->guid && std::strcmp(list->entry->guid, guid) == 0)
            return list->entry;
    }
    return nullptr;
}
