#pragma once

#include <string>

class CLiveOption;

// The password that guards the adult-content setting, kept in the per-user
// option "ShowAdultPassword" as a salted digest (core/crypto); empty means no
// password. Both password dialogs and the options pages go through here.

// True when the typed text is the password (an empty text matches no
// password). A clear value left by an older version is compared as it is
// and, once it matched, replaced by its digest.
[[nodiscard]] bool CheckAdultPassword(CLiveOption& settings, const std::string& typed);
// Keeps the digest of the password, or empty for none; not flushed.
void StoreAdultPassword(CLiveOption& settings, const std::string& password);
// True when a password is set.
[[nodiscard]] bool HasAdultPassword(CLiveOption& settings);
