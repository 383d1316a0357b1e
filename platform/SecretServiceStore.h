#pragma once

#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"

#include <atomic>
#include <string>
#include <string_view>

namespace platform {

// Secrets in the desktop's keyring through the Secret Service (libsecret),
// each filed under this application and the account name. A copy stays in
// memory for the process, so that a keyring that refuses a write (locked,
// dismissed prompt) still lets this run sign in. After the first failed call
// the process keeps to that copy: a keyring that cannot be started answers
// each call only when the bus's time-out (25 seconds) has run out.
class SecretServiceStore : public CredentialStore {
public:
    // True when the session bus named by DBUS_SESSION_BUS_ADDRESS answers and
    // has, or can start, a Secret Service. Without that variable it answers
    // false at once: the bus library would otherwise try to launch a bus of
    // its own or wait on one that is not there.
    [[nodiscard]] static bool IsAvailable();

    [[nodiscard]] bool Get(std::string_view account, std::string& secret) override;
    // False when the keyring refused the write, now or earlier in this
    // process: the secret then lives in the copy only.
    [[nodiscard]] bool Set(std::string_view account, std::string_view secret) override;
    void Erase(std::string_view account) override;
    // False once the keyring failed in this process: from then on only the
    // copy in memory keeps secrets.
    [[nodiscard]] bool KeepsAcrossRuns() override { return !m_failed; }

private:
    MemoryCredentialStore m_copy;
    std::atomic<bool> m_failed{false};
};

} // namespace platform
