#pragma once

#include <string>

class CLiveOption;

// The two option stores that the services read ("Global" and the signed-in
// profile's), set by the application when it opens them and cleared (null)
// when it closes them. Null stores read as closed. The per-user store is
// also the one the peer access policy, the media stream manager and the
// identity accessors (core/settings/ClientIdentity.h) read.
void SetServiceSettings(CLiveOption* global, CLiveOption* user);
CLiveOption* GetGlobalServiceSettings();
// The per-user store, or null while none is open.
CLiveOption* GetUserServiceSettings();

// Whether the member is the signed-in user by either of the profile's
// identities ("ClientGUID" or "LocalClientGUID"); false without a profile.
bool IsOwnIdentity(const std::string& memberGuid);
