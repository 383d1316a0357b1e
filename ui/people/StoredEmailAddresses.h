#pragma once

#include "ui/people/EmailListEntry.h"

#include <map>
#include <string>

// Every address the member stored in the program (the Email rows) added to
// the map under its Guid, with an empty nickname. Waits for the database:
// user-interface thread only. False when the rows could not be read.
bool AddStoredEmailAddresses(std::map<std::string, EmailListEntry>& entries);
