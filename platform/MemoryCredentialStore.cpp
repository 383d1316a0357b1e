/*
 * Keeps secrets in a map, with one mutex held through each lookup or change.
 */
#include "platform/MemoryCredentialStore.h"

namespace platform {

bool MemoryCredentialStore::Get(std::string_view account, std::string& secret)
{
    const std::lock_guard lock(m_lock);
    // The map's transparent comparison accepts the view directly, without a temporary string.
    const auto found = m_secrets.find(account);
    if (found == m_secrets.end())
        return false;
    // Copied under the lock, since another thread may replace or erase the entry.
    secret = found->second;
    return true;
}

bool MemoryCredentialStore::Set(std::string_view account, std::string_view secret)
{
    const std::lock_guard lock(m_lock);
    m_secrets.insert_or_assign(std::string(account), std::string(secret));
    return true;
}

void MemoryCredentialStore::Erase(std::string_view account)
{
    const std::lock_guard lock(m_lock);
    if (const auto found = m_secrets.find(account); found != m_secrets.end())
        m_secrets.erase(found);
}

} // namespace platform
