#pragma once

#include <string>

class CLiveOption;

// The member's network sign-in password, kept in the credential store
// (platform/CredentialStore.h) under the "Username" of the per-user settings
// and never in the settings file. Every reader and writer of the password
// goes through here.

// The stored password, empty when none is kept. A "Password" value that an
// older version left in the settings moves into the store and is erased
// from the settings file.
[[nodiscard]] std::string LoadNetworkPassword(CLiveOption& user);
// Keeps the password for the next sign-in; an empty one forgets it. False
// when the credential store could not keep it (a keyring that refused the
// write): the password then lasts for this process only, and the member is
// to be told so.
[[nodiscard]] bool StoreNetworkPassword(CLiveOption& user, const std::string& password);
// Forgets the password, so that the next sign-in asks for it.
void ForgetNetworkPassword(CLiveOption& user);
// True when a kept password is there again at the next start (the desktop
// has a keyring that takes it); false when it lasts for this run only, so
// that an automatic sign-in at the next start still asks for it.
[[nodiscard]] bool NetworkPasswordOutlastsRun();
