#include "core/live/PermitEntry.h"

#include "core/live/GlobalMemory.h"

PermitEntry* PermitEntry::Allocate()
{
    // A zero-filled block is a valid empty entry: the type is trivial.
    return static_cast<PermitEntry*>(GlobalAlloc(sizeof(PermitEntry)));
}

bool PermitEntry::SetName(std::string_view text)
{
    return CopyFixedText(name, text);
}

bool PermitEntry::SetPermitGuid(std::string_view text)
{
    return CopyFixedText(permitGuid, text);
}

std::string_view PermitEntry::Name() const
{
    return FixedTextView(name);
}

std::string_view PermitEntry::PermitGuid() const
{
    return FixedTextView(permitGuid);
}
