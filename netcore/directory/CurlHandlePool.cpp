/*
 * Lends out configured libcurl easy handles and runs their transfers. A caller takes the pool from
 * Instance, then calls Acquire, Perform and Release in that order; each handle carries its multi
 * handle, whose open connections pass to a later transfer on Release. One lock guards the idle
 * list, the count of handles out and the data libcurl shares between handles, while the
 * process-wide settings sit outside the pool and can be set before it exists. Destruction waits
 * for the count to reach 0, so an Acquire without its Release would block it.
 */
#include "netcore/directory/CurlHandlePool.h"

#include "core/runtime/Log.h"
#include "core/threads/Clock.h"
#include "core/threads/PPL_Lock.h"
#include "core/text/TextFormat.h"
#include "netcore/directory/ICoreProperties.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

// The pool pointer; the mutex makes the first creation happen once.
std::mutex g_instanceMutex;
CurlHandlePool* g_instance = nullptr;
std::atomic<bool> g_aborting{false};
std::atomic<ICoreProperties*> g_coreProperties{nullptr};

// Separate from the pool's lock because limits can be set with no pool. Acquire takes it while
// holding the pool's lock; nothing here takes them the other way round.
std::mutex g_limitsMutex;
TransferLimits g_limits;

void ReadCoreProperty(const char* name, std::string& value)
{
    if (ICoreProperties* properties = g_coreProperties.load())
        (void)properties->GetRequiredProperty(name, value, true);
}

} // namespace

CurlHandlePool* CurlHandlePool::Instance()
{
    const std::lock_guard guard(g_instanceMutex);
    // From the shut-down to the next start no pool is made: one made now
    // would outlive the HTTP library.
    if (!g_instance && !IsAborting()) {
        std::unique_ptr<CurlHandlePool> pool(new (std::nothrow) CurlHandlePool);
        // A pool without a share handle is deleted here and g_instance stays null, so the next
        // call tries again.
        if (pool && pool->IsValid())
            g_instance = pool.release();
    }
    return g_instance;
}

void CurlHandlePool::Destroy()
{
    // Held while the destructor waits for handles, so Instance blocks until then. Release needs
    // only the pool's own lock and can still bring the count down.
    const std::lock_guard guard(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

void CurlHandlePool::SetAborting(bool aborting)
{
    g_aborting.store(aborting);
}

bool CurlHandlePool::IsAborting()
{
    return g_aborting.load();
}

void CurlHandlePool::SetCoreProperties(ICoreProperties* properties)
{
    g_coreProperties.store(properties);
}

void CurlHandlePool::SetLimits(const TransferLimits& limits)
{
    const std::lock_guard guard(g_limitsMutex);
    g_limits = limits;
}

TransferLimits CurlHandlePool::GetLimits()
{
    const std::lock_guard guard(g_limitsMutex);
    return g_limits;
}

CurlHandlePool::CurlHandlePool() : m_lock(PPL_CreateLock()), m_share(curl_share_init())
{
    if (!m_share)
        return;
    // The callbacks and their lock must be in place before a transfer uses the share, since
    // libcurl does no locking of its own for shared data. One lock serves cookies and DNS entries
    // alike.
    curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &LockShare);
    curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &UnlockShare);
    curl_share_setopt(m_share, CURLSHOPT_USERDATA, m_lock.get());
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

CurlHandlePool::~CurlHandlePool()
{
    m_lock->Lock();
    PPL_LogPrint(1, "Shutting down server connection pool (%d outstanding connections)", m_outstanding);
    // The lock is dropped around each sleep because Release needs it to lower the count.
    while (m_outstanding > 0) {
        m_lock->Unlock();
        Clock::Real().SleepFor(std::chrono::milliseconds(1));
        m_lock->Lock();
    }
    while (!m_idleCaches.empty()) {
        curl_multi_cleanup(m_idleCaches.back());
        m_idleCaches.pop_back();
    }
    // Released before the share is taken down, because curl_share_cleanup itself calls LockShare
    // and UnlockShare. The lock object outlives this body, so those calls still find it.
    m_lock->Unlock();
    if (m_share) {
        curl_share_setopt(m_share, CURLSHOPT_UNSHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(m_share, CURLSHOPT_UNSHARE, CURL_LOCK_DATA_DNS);
        curl_share_cleanup(m_share);
    }
}

void CurlHandlePool::LockShare(CURL*, curl_lock_data, curl_lock_access, void* user)
{
    static_cast<PPL_Lock*>(user)->Lock();
}

void CurlHandlePool::UnlockShare(CURL*, curl_lock_data, void* user)
{
    static_cast<PPL_Lock*>(user)->Unlock();
}

CURL* CurlHandlePool::Acquire()
{
    bool needAgent = false;
    bool needCertificate = false;
    {
        PPL_AutoLock guard(m_lock.get());
        needAgent = m_userAgent.empty();
        needCertificate = m_certificatePath.empty();
    }
    // The core's properties are read without the pool's lock, which libcurl
    // takes through the share callbacks in the middle of transfers, so that
    // the two locks are never taken in both orders.
    std::string version;
    std::string certificatePath;
    if (needAgent)
        ReadCoreProperty("Version", version);
    if (needCertificate)
        ReadCoreProperty("CertificatePath", certificatePath);
    PPL_AutoLock guard(m_lock.get());
    // Tested again because another thread may have filled the field while the lock was free; the
    // first non-empty value stays. A version of "1.2" gives "VaDRO/1.2". A value that could not be
    // read leaves the field empty, so the next Acquire asks again.
    if (m_userAgent.empty() && !version.empty())
        m_userAgent = FormatString("VaDRO/%s", version.c_str());
    if (m_certificatePath.empty())
        m_certificatePath = certificatePath;
    CURLM* cache = nullptr;
    // Last in, first out, so the most recently used connections are tried first. A new cache is
    // made only when none is idle.
    if (!m_idleCaches.empty()) {
        cache = m_idleCaches.back();
        m_idleCaches.pop_back();
    } else {
        cache = curl_multi_init();
    }
    if (!cache)
        return nullptr;
    CURL* handle = curl_easy_init();
    if (!handle) {
        // The cache goes back so that its open connections are not lost with the failed handle.
        m_idleCaches.push_back(cache);
        return nullptr;
    }
    const TransferLimits limits = GetLimits();
    // The handle carries its cache, so Perform and Release find it without a lookup table.
    curl_easy_setopt(handle, CURLOPT_PRIVATE, static_cast<void*>(cache));
    // Attaching the share calls LockShare on this thread while the guard already holds m_lock, so
    // the lock must let its owner take it again.
    curl_easy_setopt(handle, CURLOPT_SHARE, m_share);
    curl_easy_setopt(handle, CURLOPT_CAINFO, m_certificatePath.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, m_userAgent.c_str());
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, limits.transferSeconds);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // Only web addresses are ever fetched, also where a redirect points.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    // Handles live on pool threads that libcurl must not signal.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Counted only once nothing can fail any more, so each increment has one Release to match it.
    ++m_outstanding;
    return handle;
}

namespace {

CURLM* CacheOf(CURL* handle)
{
    char* cache = nullptr;
    curl_easy_getinfo(handle, CURLINFO_PRIVATE, &cache);
    return reinterpret_cast<CURLM*>(cache);
}

} // namespace

// Drives one handle to completion on the calling thread. The pool's lock is not held here, because
// the share callbacks take it during the transfer.
CURLcode CurlHandlePool::Perform(CURL* handle)
{
    CURLM* const cache = CacheOf(handle);
    if (!cache || curl_multi_add_handle(cache, handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Waits end at the latest after a second, so that the progress hook sees
    // a shut-down while a server is silent.
    constexpr int kLongestWaitMilliseconds = 1000;
    int running = 1;
    CURLMcode status = curl_multi_perform(cache, &running);
    while (status == CURLM_OK && running > 0) {
        status = curl_multi_poll(cache, nullptr, 0, kLongestWaitMilliseconds, nullptr);
        if (status == CURLM_OK)
            status = curl_multi_perform(cache, &running);
    }
    // Stands only if no completion message arrives, as when the multi interface itself fails.
    // CURLE_OK can come only from the handle's own message below.
    CURLcode result = status == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(cache, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;
    }
    // The result was copied first, since a message does not survive the removal. The handle has to
    // leave the multi handle before Release cleans it up; a reusable connection stays behind in
    // the cache.
    curl_multi_remove_handle(cache, handle);
    return result;
}

void CurlHandlePool::Release(CURL* handle)
{
    // Read before the cleanup, which ends the handle and its private pointer.
    CURLM* const cache = CacheOf(handle);
    curl_easy_cleanup(handle);
    PPL_AutoLock guard(m_lock.get());
    // Lowered only after the cleanup: at 0 the destructor goes on to free the share, which no
    // handle may still be using.
    --m_outstanding;
    if (cache)
        m_idleCaches.push_back(cache);
}
