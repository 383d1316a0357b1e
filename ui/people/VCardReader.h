#pragma once

#include "ui/people/EmailListEntry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads the member's vCard (3.0 and 4.0) address books: one entry per EMAIL
// line of a card, with the card's FN and NICKNAME. Folded lines are joined;
// an address without "@", or with a control character (a zero byte among
// them), counts as empty and is dropped; a card that is not
// closed by END:VCARD before the next BEGIN or the end of the text is
// dropped whole, as it may be cut off.
class CVCardReader {
public:
    // Files larger than this are not read at all.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    static std::vector<EmailListEntry> Parse(std::string_view text);
    // False when the file cannot be read or is too large.
    static bool ReadFile(const std::string& path, std::vector<EmailListEntry>& entries);
};
