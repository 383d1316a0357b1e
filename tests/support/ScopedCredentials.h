#pragma once

#include "platform/CredentialStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace tulk::test {

// A store in memory takes the place of the process's credential store for
// its lifetime, so that no test reads or writes the keyring of the machine
// that runs it. It can refuse writes as a locked keyring does: it then keeps
// the secret for the process only and answers the write with false, and
// can stand for a desktop without a keyring, whose secrets end with the run.
class ScopedCredentials {
public:
    ScopedCredentials();
    ~ScopedCredentials();
    ScopedCredentials(const ScopedCredentials&) = delete;
    ScopedCredentials& operator=(const ScopedCredentials&) = delete;

    void RefuseWrites(bool refuse);
    void WithoutKeyring(bool without);
    // The secret kept for the account, or "<none>".
    std::string Kept(std::string_view account);

private:
    class Store;
    std::shared_ptr<Store> m_store;
};

} // namespace tulk::test
