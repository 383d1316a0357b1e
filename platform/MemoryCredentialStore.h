#pragma once

#include "platform/CredentialStore.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// Secrets kept for the life of the process only, never written anywhere:
// where the desktop has no keyring, the member types the password again at
// the next start.
class MemoryCredentialStore : public CredentialStore {
public:
    [[nodiscard]] bool Get(std::string_view account, std::string& secret) override;
    [[nodiscard]] bool Set(std::string_view account, std::string_view secret) override;
    void Erase(std::string_view account) override;
    [[nodiscard]] bool KeepsAcrossRuns() override { return false; }

private:
    std::mutex m_lock;
    std::map<std::string, std::string, std::less<>> m_secrets;
};

} // namespace platform
