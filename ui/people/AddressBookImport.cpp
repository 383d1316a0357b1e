#include "ui/people/AddressBookImport.h"

#include "core/settings/LiveOption.h"
#include "ui/people/VCardReader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

bool ImportAddressBooks(std::map<std::string, EmailListEntry>& entries, CLiveOption* settings)
{
    std::uint32_t useBooks = 1;
    std::string files;
    if (settings && (!settings->GetDWORD("UseMAPI", useBooks) || useBooks != 0) &&
        settings->GetStdString("AddressBookFiles", files)) {
        std::string_view rest = files;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find(';'), rest.size());
            const std::string path(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
            std::vector<EmailListEntry> read;
            if (path.empty() || !CVCardReader::ReadFile(path, read))
                continue;
            for (EmailListEntry& entry : read) {
                const std::string key = entry.address;
                (void)entries.try_emplace(key, std::move(entry));
            }
        }
    }
    return !entries.empty();
}
