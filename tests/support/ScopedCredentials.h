#pragma once

#include "platform/MemoryCredentialStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace tulk::test {

// A store in memory takes the place of the process's credential store for
// its lifetime, so that no test reads or writes the keyring of the machine
// that runs it.
class ScopedCredentials {
public:
    ScopedCredentials();
    ~ScopedCredentials();
    ScopedCredentials(const ScopedCredentials&) = delete;
    ScopedCredentials& operator=(const ScopedCredentials&) = delete;

    platform::MemoryCredentialStore& store() { return *m_store; }
    // The secret kept for the account, or "<none>".
    std::string Kept(std::string_view account);

private:
    std::shared_ptr<platform::MemoryCredentialStore> m_store;
};

} // namespace tulk::test
