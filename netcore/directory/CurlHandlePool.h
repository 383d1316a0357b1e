#pragma once

// The one header of the tree that includes libcurl's: only netcore's own
// sources and its tests include it.
#include <curl/curl.h>

#include <deque>
#include <memory>
#include <string>

class ICoreProperties;
class PPL_Lock;

// Time limits of the transfers. Whole POST and PUT exchanges end after
// transferSeconds; downloads have no overall limit, but every transfer gives
// up on a connection that is not made within connectSeconds, and a download
// that moves less than one byte a second for stallSeconds ends too, so that a
// stalled server cannot hold a thread (and the shut-down) for ever.
struct TransferLimits {
    long transferSeconds = 45;
    long connectSeconds = 30;
    long stallSeconds = 60;
};

// The process-wide pool behind every HTTP transfer. Each transfer gets an
// easy handle made for it alone, so that nothing of an earlier reply (libcurl
// 7.88 keeps a pointer to the last header of a handle's previous reply, which
// a reply whose first header line is folded reads after it was freed) reaches
// it. It runs in one of the pool's multi handles, whose connection caches keep
// connections open between transfers; all handles share cookies and the DNS
// cache.
class CurlHandlePool {
public:
    // The pool, made on the first call (null when it cannot be made, or
    // while aborting); two threads making their first transfer together get
    // the same one.
    static CurlHandlePool* Instance();
    // Deletes the pool, once every handle has come back, and forgets it.
    static void Destroy();

    // While set, every transfer in flight ends at its next progress report
    // (VNC_Aborted) and no new pool is made: the shut-down does not wait on a
    // stalled server. Set by the shut-down, cleared by the next start.
    static void SetAborting(bool aborting);
    static bool IsAborting();

    // Where new handles read the core's "Version" (for the user agent) and
    // "CertificatePath"; null reads nothing. The core sets itself for its
    // life.
    static void SetCoreProperties(ICoreProperties* properties);

    // Limits for the handles made and released from now on (tests shorten them).
    static void SetLimits(const TransferLimits& limits);
    static TransferLimits GetLimits();

    ~CurlHandlePool();
    CurlHandlePool(const CurlHandlePool&) = delete;
    CurlHandlePool& operator=(const CurlHandlePool&) = delete;

    // A new configured handle, tied to the connection cache released last;
    // null when libcurl cannot make one.
    CURL* Acquire();
    // Runs the handle's transfer to its end in its connection cache.
    CURLcode Perform(CURL* handle);
    // Ends the handle and keeps its connection cache for the next transfer.
    void Release(CURL* handle);

private:
    CurlHandlePool();
    [[nodiscard]] bool IsValid() const { return m_share != nullptr; }

    static void LockShare(CURL* handle, curl_lock_data data, curl_lock_access access, void* user);
    static void UnlockShare(CURL* handle, curl_lock_data data, void* user);

    std::unique_ptr<PPL_Lock> m_lock;
    std::deque<CURLM*> m_idleCaches;
    CURLSH* m_share = nullptr;
    std::string m_userAgent;
    std::string m_certificatePath;
    int m_outstanding = 0;
};
