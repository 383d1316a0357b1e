/*
 * Swaps the process's credential store for one in memory while the object lives. The nested store
 * leaves the keeping of secrets to a MemoryCredentialStore and adds two switches, which only
 * change what it answers. The constructor installs it and the destructor takes it out again by
 * setting null.
 */
#include "tests/support/ScopedCredentials.h"

#include "platform/MemoryCredentialStore.h"

#include <atomic>

namespace tulk::test {

class ScopedCredentials::Store final : public platform::CredentialStore {
public:
    bool Get(std::string_view account, std::string& secret) override { return m_secrets.Get(account, secret); }
    bool Set(std::string_view account, std::string_view secret) override
    {
        (void)m_secrets.Set(account, secret);
        return !refuse;
    }
    void Erase(std::string_view account) override { m_secrets.Erase(account); }
    bool KeepsAcrossRuns() override { return !withoutKeyring; }

    // Atomic, so that a test can flip the switches while another thread is using the installed
    // store.
    std::atomic<bool> refuse{false};
    std::atomic<bool> withoutKeyring{false};

private:
    platform::MemoryCredentialStore m_secrets;
};

ScopedCredentials::ScopedCredentials() : m_store(std::make_shared<Store>())
{
    platform::SetCredentials(m_store);
}

ScopedCredentials::~ScopedCredentials()
{
    platform::SetCredentials(nullptr);
}

void ScopedCredentials::RefuseWrites(bool refuse)
{
    m_store->refuse = refuse;
}

void ScopedCredentials::WithoutKeyring(bool without)
{
    m_store->withoutKeyring = without;
}

std::string ScopedCredentials::Kept(std::string_view account)
{
    std::string secret;
    // Get looks at neither switch, so a secret whose write was refused is found here too.
    return m_store->Get(account, secret) ? secret : "<none>";
}

} // namespace tulk::test
