/*
 * Holds one process-wide store behind a mutex and hands it out as shared ownership, so a caller's
 * store survives a later replacement.
 */
#include "platform/CredentialStore.h"

#include "platform/MemoryCredentialStore.h"
#include "platform/SecretServiceStore.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_lock;
std::shared_ptr<CredentialStore> g_store;

} // namespace

std::shared_ptr<CredentialStore> Credentials()
{
    const std::lock_guard lock(g_lock);
    // Choosing under the lock keeps two first callers from building two stores.
    if (!g_store) {
        if (SecretServiceStore::IsAvailable())
            g_store = std::make_shared<SecretServiceStore>();
        else
            g_store = std::make_shared<MemoryCredentialStore>();
    }
    return g_store;
}

void SetCredentials(std::shared_ptr<CredentialStore> store)
{
    const std::lock_guard lock(g_lock);
    g_store = std::move(store);
}

} // namespace platform
