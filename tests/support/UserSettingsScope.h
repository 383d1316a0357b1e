#pragma once

#include "core/settings/ClientIdentity.h"

class CLiveOption;

namespace tulk::test {

// Hands a store to the identity accessors as the session's per-user
// settings while it lives, as the application does with its profile's.
class UserSettingsScope {
public:
    explicit UserSettingsScope(CLiveOption& settings) { SetUserSettingsStore(&settings); }
    ~UserSettingsScope() { SetUserSettingsStore(nullptr); }
    UserSettingsScope(const UserSettingsScope&) = delete;
    UserSettingsScope& operator=(const UserSettingsScope&) = delete;
};

} // namespace tulk::test
