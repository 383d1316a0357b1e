/*
 * Walks a list of address book files and merges each book into the caller's map, with the settings
 * deciding whether any book is read at all.
 */
#include "ui/people/AddressBookImport.h"

#include "core/settings/LiveOption.h"
#include "ui/people/AddressBookEntries.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

bool ImportAddressBooks(std::map<std::string, EmailListEntry>& entries, CLiveOption* settings)
{
    std::uint32_t useBooks = 1;
    std::string files;
    // A "UseMAPI" that cannot be read counts as switched on; without settings no book is read.
    if (settings && (!settings->GetDWORD("UseMAPI", useBooks) || useBooks != 0) &&
        settings->GetStdString("AddressBookFiles", files)) {
        std::string_view rest = files;
        while (!rest.empty()) {
            // Without a further ";" find gives npos, which min turns into the rest's length.
            // "a;;b" yields "a", an empty path that is skipped below, and "b".
            const std::size_t end = std::min(rest.find(';'), rest.size());
            const std::string path(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
            // Within one book a later entry replaces an earlier one; across
            // books the first one stays.
            std::map<std::string, EmailAddressRecord> book;
            if (path.empty() || !CollectWabAddresses(book, path))
                continue;
            for (const auto& [address, record] : book)
                (void)entries.try_emplace(address, record.ToEntry());
        }
    }
    return !entries.empty();
}
