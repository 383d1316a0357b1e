#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The result of one request.
enum TransferStatus : std::int32_t {
    transferOk = 0,          // an HTTP code from 200 to 299 (and, when asked, a newer document)
    transferFailed = 1,      // no usable answer
    transferCancelled = 2,   // a download of downloadToFiles stopped by the progress function
    transferNotModified = 3, // HTTP 304, or a file time not later than the one given
};

// 200-299 transferOk, 304 transferNotModified, anything else (0 too) transferFailed.
TransferStatus statusFromHttpCode(std::int32_t httpCode);

// The body of downloadToMemory; the caller owns it.
struct TransferBuffer {
    std::vector<char> bytes;
};

// Told the bytes done so far and the total the size query found; any answer
// but 0 stops the download.
using ProgressFunction = std::int32_t (*)(void* context, double done, double total);

// What keeps a transfer from hanging or filling the memory: a connection
// that is not made in time fails, and so does a transfer slower than the
// low-speed limit for that long. There is no limit on a whole transfer.
struct TransferLimits {
    long connectSeconds = 30;
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 60;
    // downloadToMemory fails for a longer body.
    std::size_t maxMemoryBytes = 16u << 20;
};

// The HTTP client of the product-line libraries, over libcurl easy handles
// (one for each transfer, sharing their connections): a GET into memory
// (optionally conditional on a time), a size query of several URLs (one HEAD
// each), and downloads of several URLs into files with progress and cancel. Each job runs on the calling thread; use
// one object per job: initialize, the job, cleanup.
//
// Only http and https are fetched, redirects are not followed, and times are
// seconds since 1970 (64 bits). With verifyPeer, https checks the server's
// certificate and name against the system's CA store, or against the file
// that SSL_CERT_FILE names, as OpenSSL's own default does. A file is written
// under a temporary name and renamed over its path only when its download
// succeeded; otherwise the path keeps what it held.
class HttpTransfer {
public:
    HttpTransfer();
    // Frees the handle if cleanup was not called.
    virtual ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Makes the easy handle; without one every job does nothing.
    void initialize();
    void cleanup();
    void setLimits(const TransferLimits& limits) { m_limits = limits; }

    // A GET of `url`. With ifModifiedSince > 0 the request is conditional: a
    // 304 or a file time not later than it gives transferNotModified and
    // leaves fileTime; otherwise fileTime becomes the server's file time (-1
    // when it sent none). The buffer holds what arrived, whatever the status.
    TransferBuffer downloadToMemory(const std::string& url, std::int64_t ifModifiedSince, bool verifyPeer,
                                    TransferStatus& status, std::int64_t& fileTime);
    // One HEAD per URL, as far as there are times; a time above 0 makes its
    // request conditional (answered as in downloadToMemory, the URL's time
    // then becoming the file time found). Appends one status per request.
    void querySizes(const std::vector<std::string>& urls, std::vector<TransferStatus>& statuses,
                    std::vector<std::int64_t>& times, bool verifyPeer);
    // querySizes (with `times`, or without conditions when it is null or
    // empty), then a GET into its path of every URL found transferOk, each
    // reporting to `progress`. `statuses` ends with one status per queried
    // URL. A null progress function cancels every download at once.
    void downloadToFiles(const std::vector<std::string>& urls, const std::vector<std::u16string>& paths,
                         std::vector<TransferStatus>& statuses, std::vector<std::int64_t>* times, bool verifyPeer,
                         ProgressFunction progress, void* context);

private:
    friend struct HttpTransferCallbacks;

    // The options every request sets, so nothing of an earlier one stays.
    void prepare(const std::string& url, bool verifyPeer);
    // curl_easy_perform, once more after a failed TLS handshake; each on a
    // handle that ran no transfer before.
    int perform();
    // Replaces the handle by a copy of its options.
    void renew();
    std::int32_t httpCode();
    // The server's file time, -1 when it sent none.
    std::int64_t fileTime();

    void* m_handle = nullptr; // CURL*, the current transfer's
    void* m_share = nullptr;  // CURLSH*, the connections the transfers share
    bool m_performed = false; // whether the handle ran a transfer
    TransferLimits m_limits;
    std::string m_url; // libcurl keeps a pointer to the URL while it works
    double m_doneBytes = 0;
    double m_totalBytes = 0;
    std::int32_t m_progressAnswer = 0;
    ProgressFunction m_progress = nullptr;
    void* m_context = nullptr;
    std::vector<char> m_memory;
};
