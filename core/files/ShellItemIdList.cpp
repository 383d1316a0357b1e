/*
 * Measures, walks, copies and joins item-id lists: runs of items that each begin with a 16-bit
 * size counting the whole item, ended by an item of size 0. The walking functions return pointers
 * into the caller's list, while copying and joining go through one builder that allocates the
 * result. Paths and folders are resolved through the desktop folder.
 */
#include "core/files/ShellItemIdList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kSizeBytes = sizeof(std::uint16_t);

const unsigned char* Bytes(const ItemIdList* list)
{
    return reinterpret_cast<const unsigned char*>(list);
}

// Copied out rather than read through a pointer, since an item of odd size, say 5 bytes, leaves
// the next one at an odd address.
std::uint16_t ItemSize(const unsigned char* item)
{
    std::uint16_t size;
    std::memcpy(&size, item, kSizeBytes);
    return size;
}

// A new list of the given item bytes and a terminator.
ItemIdList* MakeList(const unsigned char* first, std::size_t firstBytes, const unsigned char* second,
                     std::size_t secondBytes)
{
    // Items of 4 and 6 bytes take a block of 12, the last 2 for the terminator.
    auto* block = static_cast<unsigned char*>(std::malloc(firstBytes + secondBytes + kSizeBytes));
    if (!block)
        return nullptr;
    // An absent part comes as null with 0 bytes, and memcpy must not be given null even then.
    if (firstBytes)
        std::memcpy(block, first, firstBytes);
    if (secondBytes)
        std::memcpy(block + firstBytes, second, secondBytes);
    std::memset(block + firstBytes + secondBytes, 0, kSizeBytes);
    return reinterpret_cast<ItemIdList*>(block);
}

} // namespace

std::size_t PidlGetSize(const ItemIdList* list)
{
    if (!list)
        return 0;
    std::size_t total = 0;
    // Items of 20 and 14 bytes before the terminator give 34.
    for (const unsigned char* item = Bytes(list); ItemSize(item) != 0; item += ItemSize(item))
        total += ItemSize(item);
    return total;
}

const ItemIdList* PidlGetNextItem(const ItemIdList* item)
{
    if (!item || ItemSize(Bytes(item)) == 0)
        return nullptr;
    const unsigned char* next = Bytes(item) + ItemSize(Bytes(item));
    return ItemSize(next) == 0 ? nullptr : reinterpret_cast<const ItemIdList*>(next);
}

const ItemIdList* PidlGetLastItem(const ItemIdList* list)
{
    const ItemIdList* last = list;
    for (const ItemIdList* next = PidlGetNextItem(list); next; next = PidlGetNextItem(next))
        last = next;
    return last;
}

ItemIdList* PidlCopyFirstItem(const ItemIdList* list)
{
    if (!list)
        return nullptr;
    // For an empty list the first size is 0, so the result is a lone terminator, not null.
    return MakeList(Bytes(list), ItemSize(Bytes(list)), nullptr, 0);
}

ItemIdList* PidlConcat(const ItemIdList* first, const ItemIdList* second)
{
    if (!first && !second)
        return nullptr;
    return MakeList(Bytes(first), PidlGetSize(first), Bytes(second), PidlGetSize(second));
}

void PidlFree(ItemIdList* list)
{
    std::free(list);
}

std::shared_ptr<platform::ShellFolder> GetDesktopShellFolder()
{
    return platform::GetDesktopFolder();
}

std::shared_ptr<platform::ShellFolder> PidlBindToFolder(const ItemIdList* list)
{
    return list ? GetDesktopShellFolder()->BindToObject(list) : nullptr;
}

ItemIdList* PidlFromPath(const char* path)
{
    return path ? GetDesktopShellFolder()->ParseDisplayName(path) : nullptr;
}
