/*
 * Converts address entries to and from fixed-size records, where an unfit address alone makes the
 * conversion fail.
 */
#include "ui/people/EmailAddressRecord.h"

#include "core/live/GlobalMemory.h"

#include <string>

// The address is tested and copied first, so a refused entry leaves name, guid and nickname as
// they were.
bool EmailAddressRecord::Set(const EmailListEntry& entry)
{
    // A zero byte would end the stored address early, as a cut would.
    if (entry.address.find('\0') != std::string::npos || !CopyFixedText(address, entry.address))
        return false;
    (void)CopyFixedText(name, entry.name);
    (void)CopyFixedText(guid, std::string_view());
    (void)CopyFixedText(nickname, entry.nickname);
    return true;
}

EmailListEntry EmailAddressRecord::ToEntry() const
{
    return {std::string(FixedTextView(name)), std::string(FixedTextView(guid)), std::string(FixedTextView(address)),
            std::string(FixedTextView(nickname))};
}

std::string_view EmailAddressRecord::Address() const
{
    return FixedTextView(address);
}
