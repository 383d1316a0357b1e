#pragma once

#include "ui/people/EmailAddressRecord.h"

#include <map>
#include <string>

// The e-mail addresses of one address book (a vCard file) added to a map of
// records keyed by address: one record per entry that has an address (the
// reader drops one without "@"); a later entry with an address already in
// the map replaces that record. 0 when the book cannot be read, else 1.
int AddWabEntriesToMap(std::map<std::string, EmailAddressRecord>& records, const std::string& bookFile);

// AddWabEntriesToMap, then whether the map holds a record (records that were
// there before count; an unreadable book is not told apart from an empty one).
bool CollectWabAddresses(std::map<std::string, EmailAddressRecord>& records, const std::string& bookFile);
