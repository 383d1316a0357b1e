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

} // namespace tulk::test
