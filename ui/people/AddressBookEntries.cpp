/*
 * Turns the entries of a vCard file into records in a map.
 */
#include "ui/people/AddressBookEntries.h"

#include "ui/people/VCardReader.h"

#include <vector>

int AddWabEntriesToMap(std::map<std::string, EmailAddressRecord>& records, const std::string& bookFile)
{
    std::vector<EmailListEntry> entries;
    if (!CVCardReader::ReadFile(bookFile, entries))
        return 0;
    for (const EmailListEntry& entry : entries) {
        EmailAddressRecord record{};
        // The key is the address as the record holds it after Set, not the entry's text. An entry
        // that Set refuses is skipped without changing the result.
        if (!entry.address.empty() && record.Set(entry))
            records.insert_or_assign(std::string(record.Address()), record);
    }
    return 1;
}

bool CollectWabAddresses(std::map<std::string, EmailAddressRecord>& records, const std::string& bookFile)
{
    (void)AddWabEntriesToMap(records, bookFile);
    return !records.empty();
}
