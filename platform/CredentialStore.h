#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Keeps secrets of the member (the network sign-in password) outside every
// settings file, one secret per account name. Implementations are safe from
// any thread.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // False, with `secret` untouched, when nothing is kept for the account.
    [[nodiscard]] virtual bool Get(std::string_view account, std::string& secret) = 0;
    // Keeps `secret` for the account in place of what was there; false when
    // the store could not keep it as it keeps secrets (a keyring that
    // refused the write), so that it lasts for this process only.
    [[nodiscard]] virtual bool Set(std::string_view account, std::string_view secret) = 0;
    virtual void Erase(std::string_view account) = 0;
    // True when what it keeps is there again at the next start of the
    // program (a keyring), false when it ends with the process.
    [[nodiscard]] virtual bool KeepsAcrossRuns() = 0;
};

// The process's store, chosen on first use: the desktop's Secret Service when
// the session bus offers one, else a store in memory that ends with the
// process.
[[nodiscard]] std::shared_ptr<CredentialStore> Credentials();
// Puts `store` in the place of the process's store (tests); null makes the
// next Credentials() choose again.
void SetCredentials(std::shared_ptr<CredentialStore> store);

} // namespace platform
