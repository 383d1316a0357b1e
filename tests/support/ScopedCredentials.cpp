#include "tests/support/ScopedCredentials.h"

namespace tulk::test {

ScopedCredentials::ScopedCredentials() : m_store(std::make_shared<platform::MemoryCredentialStore>())
{
    platform::SetCredentials(m_store);
}

ScopedCredentials::~ScopedCredentials()
{
    platform::SetCredentials(nullptr);
}

std::string ScopedCredentials::Kept(std::string_view account)
{
    std::string secret;
    return m_store->Get(account, secret) ? secret : "<none>";
}

} // namespace tulk::test
