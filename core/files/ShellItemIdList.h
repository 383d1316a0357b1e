#pragma once

#include "platform/ShellFolder.h"

#include <cstddef>
#include <memory>

// Item-id lists of the shell namespace (layout in platform/ShellFolder.h).
// Every list these functions make is a new malloc block that the caller
// frees with PidlFree.
using platform::ItemIdList;

// The bytes of the items, the terminating item not counted; 0 for null.
std::size_t PidlGetSize(const ItemIdList* list);
// The item after this one; null for null, for the terminator and for the
// last item.
const ItemIdList* PidlGetNextItem(const ItemIdList* item);
// The last item of the list (the list itself when it is empty); null for null.
const ItemIdList* PidlGetLastItem(const ItemIdList* list);
// A list of the first item alone; null for null or when memory runs out.
ItemIdList* PidlCopyFirstItem(const ItemIdList* list);
// A list of the items of both (either may be null); null when both are null
// or memory runs out.
ItemIdList* PidlConcat(const ItemIdList* first, const ItemIdList* second);
void PidlFree(ItemIdList* list);

// The root folder of the namespace.
std::shared_ptr<platform::ShellFolder> GetDesktopShellFolder();
// The folder the list names from the root (the root for an empty list);
// null for null or when it names no folder.
std::shared_ptr<platform::ShellFolder> PidlBindToFolder(const ItemIdList* list);
// The list of an existing path; null on failure.
ItemIdList* PidlFromPath(const char* path);
