#pragma once

#include "ui/people/EmailListEntry.h"

#include <map>
#include <string>

class CLiveOption;

// The addresses of the member's address books added to the map under their
// address (one already there stays): the vCard files that the option
// "AddressBookFiles" lists, separated by ";". Nothing is read while "UseMAPI"
// is 0. A file that cannot be read is passed over. True when the map holds
// an entry afterwards, entries that were there already included.
bool ImportAddressBooks(std::map<std::string, EmailListEntry>& entries, CLiveOption* settings);
