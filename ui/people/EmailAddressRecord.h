#pragma once

#include "ui/people/EmailListEntry.h"

#include <cstddef>
#include <string_view>

// One address-book entry in the fixed 816-byte layout of the address lists:
// four zero-terminated texts. A text too long for its field is cut at a
// UTF-8 character boundary.
struct EmailAddressRecord {
    char name[261];
    char guid[33]; // always empty for an address-book entry
    char address[261];
    char nickname[261];

    // False when the address does not fit its field whole (too long, or
    // holding a zero byte): a cut address would name somebody else, so such
    // an entry is not recorded at all.
    [[nodiscard]] bool Set(const EmailListEntry& entry);
    EmailListEntry ToEntry() const;
    std::string_view Address() const;
};

static_assert(sizeof(EmailAddressRecord) == 816);
static_assert(offsetof(EmailAddressRecord, guid) == 261);
static_assert(offsetof(EmailAddressRecord, address) == 294);
static_assert(offsetof(EmailAddressRecord, nickname) == 555);
