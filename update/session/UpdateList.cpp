/*
 * Builds, copies, searches and frees the linked lists of update records. A list ends in a node
 * without a record: newUpdateList makes just that node, and appendRecordCopy fills it and hangs a
 * new empty one behind it. Searching and counting stop there. All memory comes zeroed from calloc,
 * so a record that is only partly filled can be freed like a complete one.
 */
#include "update/session/UpdateList.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Fits plain C structures and characters only, since no constructor runs. The zeroed memory gives
// null pointers and ready string terminators, which the callers rely on.
template <typename T>
T* Allocate(std::size_t count = 1)
{
    void* memory = std::calloc(count, sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    return static_cast<T*>(memory);
}

std::size_t WideLength(const AkuWideChar* text)
{
    std::size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// Accepts a half-built record, as free ignores null. chosenDescription is left out because it
// points at one of the three descriptions and would be freed twice.
void FreeRecord(ProductUpdateRecord* record)
{
    if (!record)
        return;
    for (char* text : {record->guid, record->downloadUrl, record->locale, record->premiumIconUrl, record->licenseUrl,
                       record->state, record->version, record->minFreeUpgradeVersion})
        std::free(text);
    for (AkuWideChar* text : {record->installerPath, record->title, record->descriptionDefault,
                              record->descriptionFree, record->descriptionPremium})
        std::free(text);
    std::free(record);
}

// Null matches nothing, not even another null, so a record lacking one of the compared texts is
// never found.
bool Equal(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

ProductUpdateList* newUpdateList()
{
    return Allocate<ProductUpdateList>();
}

void freeUpdateList(ProductUpdateList* list)
{
    while (list) {
        // Read before the node is freed, as the node cannot be touched afterwards.
        ProductUpdateList* next = list->next;
        FreeRecord(list->record);
        std::free(list);
        list = next;
    }
}

char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    char* copy = Allocate<char>(std::strlen(text) + 1);
    std::strcpy(copy, text);
    return copy;
}

AkuWideChar* copyWideText(const AkuWideChar* text)
{
    if (!text)
        return nullptr;
    return copyWideText(std::u16string_view(text, WideLength(text)));
}

AkuWideChar* copyWideText(std::u16string_view text)
{
    // One unit more than the text: "abc" takes four, three are copied and the zeroed fourth ends
    // it. An empty view gives an empty string, not null.
    AkuWideChar* copy = Allocate<AkuWideChar>(text.size() + 1);
    std::memcpy(copy, text.data(), text.size() * sizeof(AkuWideChar));
    return copy;
}

void appendRecordCopy(const ProductUpdateRecord& source, ProductUpdateList* list)
{
    ProductUpdateList* last = list;
    while (last->next)
        last = last->next;
    // The copy is complete before it joins the list, so a failed allocation
    // leaves the list as it was.
    ProductUpdateRecord* copy = Allocate<ProductUpdateRecord>();
    ProductUpdateList* tail = nullptr;
    try {
        copy->guid = copyText(source.guid);
        copy->downloadUrl = copyText(source.downloadUrl);
        copy->downloadSize = source.downloadSize;
        copy->title = copyWideText(source.title);
        copy->descriptionDefault = copyWideText(source.descriptionDefault);
        copy->descriptionFree = copyWideText(source.descriptionFree);
        copy->descriptionPremium = copyWideText(source.descriptionPremium);
        // The choice is an alias, so it is carried over by finding which description the source
        // points at and taking the copy's own. Copying the pointer would tie the new record to the
        // source's memory.
        if (source.chosenDescription) {
            if (source.chosenDescription == source.descriptionDefault)
                copy->chosenDescription = copy->descriptionDefault;
            else if (source.chosenDescription == source.descriptionFree)
                copy->chosenDescription = copy->descriptionFree;
            else if (source.chosenDescription == source.descriptionPremium)
                copy->chosenDescription = copy->descriptionPremium;
        }
        copy->locale = copyText(source.locale);
        copy->premiumIconUrl = copyText(source.premiumIconUrl);
        copy->licenseUrl = copyText(source.licenseUrl);
        copy->state = copyText(source.state);
        copy->version = copyText(source.version);
        copy->free = source.free;
        copy->premium = source.premium;
        copy->minFreeUpgradeVersion = copyText(source.minFreeUpgradeVersion);
        copy->mandatory = source.mandatory;
        // Allocated inside the try block, so that a failure here also frees the finished copy.
        tail = Allocate<ProductUpdateList>();
    } catch (...) {
        FreeRecord(copy);
        throw;
    }
    // Nothing from here on can throw. A list of A and the empty node becomes A, B and a new empty
    // node.
    last->record = copy;
    last->next = tail;
}

ProductUpdateRecord* findUpdateRecord(const char* guid, const char* state, const char* locale,
                                      const ProductUpdateList* list)
{
    for (; list && list->record; list = list->next) {
        const ProductUpdateRecord* record = list->record;
        if (Equal(record->guid, guid) && Equal(record->locale, locale) && Equal(record->state, state))
            return list->record;
    }
    return nullptr;
}

int countUpdateRecords(const ProductUpdateList* list)
{
    int count = 0;
    for (; list && list->record; list = list->next)
        ++count;
    return count;
}
