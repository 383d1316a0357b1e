#pragma once

#include <string>

class CT_ContactBaseInfo;

// The contact operations of the people windows, beside those the network
// layer runs itself (netcore/requests/ContactHelpers.h). They work on the
// session's contact collection and wait for the database: never call them on
// the database thread.

// Adds the member as one this user invited (MeToThemTypeFlag "0002") and,
// when added, tells it that what it may see changed (PermissionUpdate).
// 0 for this user's own GUID, else 1.
int AddInvitedContact(const std::string& userGuid, const std::string& username, const std::string& alias);

// Drops the contact from the list. One that this user still has a relation
// to (MeToThemTypeFlag other than "0001") is kept with ThemToMeTypeFlag
// "0001"; any other leaves the collection and the database with every row
// that refers to it. Always 1.
int RemoveContact(CT_ContactBaseInfo* contact);
