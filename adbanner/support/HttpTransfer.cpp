/*
 * Runs a job's HTTP requests one after another through libcurl, into memory or into files. Each
 * request passes through prepare for the common options, then sets its own, then calls perform,
 * which swaps in a fresh copy of a handle that has already run. initialize has to come before a
 * job; without a handle the jobs return at once. HttpTransferCallbacks takes libcurl's data,
 * header and progress calls to m_memory, an AtomicFile, m_totalBytes or the caller's progress
 * function. downloadToFiles starts with querySizes, whose statuses decide which URLs are fetched.
 */
#include "adbanner/support/HttpTransfer.h"

#include "adbanner/support/AtomicFile.h"
#include "adbanner/support/StringUtils.h"

#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <string_view>

namespace {

CURL* Handle(void* handle)
{
    return static_cast<CURL*>(handle);
}

// The number of a "Content-Length:" header line (any case), else 0.
double ContentLength(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == line.npos || toLower(line.substr(0, colon)) != "content-length")
        return 0;
    std::size_t i = colon + 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    double value = 0;
    // Stops at the first character that is no digit, so the line end is ignored: "Content-Length:
    // 120" followed by CR LF goes 1, 12, 120.
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = value * 10 + (line[i] - '0');
    return value;
}

} // namespace

// libcurl's callbacks, with access to the transfer they work for.
struct HttpTransferCallbacks {
    // The body of downloadToMemory, up to the limit; past it the request
    // ends with a write error.
    static size_t WriteMemory(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<HttpTransfer*>(user);
        const size_t bytes = size * count;
        // The sum is checked before the insert, so m_memory does not grow past the limit; a body
        // of exactly maxMemoryBytes still passes.
        if (!transfer || transfer->m_memory.size() + bytes > transfer->m_limits.maxMemoryBytes)
            return 0;
        transfer->m_memory.insert(transfer->m_memory.end(), data, data + bytes);
        return bytes;
    }

    // Streams a body into the AtomicFile of the current download. Answering 0 for bytes that were
    // not stored makes libcurl end the request, so a full disk stops the download early.
    static size_t WriteFile(char* data, size_t size, size_t count, void* user)
    {
        auto* file = static_cast<AtomicFile*>(user);
        const size_t bytes = size * count;
        return file && file->write(data, bytes) ? bytes : 0;
    }

    // Sums the Content-Length of every answer of the size query.
    static size_t CountLength(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<HttpTransfer*>(user);
        const size_t bytes = size * count;
        if (transfer)
            transfer->m_totalBytes += ContentLength(std::string_view(data, bytes));
        return bytes;
    }

    // Adds the bytes of the current file to those of the finished ones: 50 bytes into a file that
    // follows one of 300, the caller is told 350. The answer goes back to libcurl, which aborts on
    // -1, and stays in m_progressAnswer for downloadToFiles to read after the transfer.
    static int ReportProgress(void* user, curl_off_t /*total*/, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto* transfer = static_cast<HttpTransfer*>(user);
        if (!transfer->m_progress)
            return -1;
        transfer->m_progressAnswer = transfer->m_progress(
            transfer->m_context, transfer->m_doneBytes + static_cast<double>(now), transfer->m_totalBytes);
        return transfer->m_progressAnswer;
    }
};

// Redirects are not followed, so a 301 or 302 also ends as transferFailed.
TransferStatus statusFromHttpCode(std::int32_t httpCode)
{
    if (httpCode >= 200 && httpCode <= 299)
        return transferOk;
    if (httpCode == 304)
        return transferNotModified;
    return transferFailed;
}

HttpTransfer::HttpTransfer() = default;

HttpTransfer::~HttpTransfer()
{
    cleanup();
}

void HttpTransfer::initialize()
{
    if (m_handle)
        return;
    m_handle = curl_easy_init(); // also libcurl's global initialisation, once
    // The job's transfers run on the calling thread, one after another, so
    // they may share one connection cache (and TLS sessions) without locks.
    m_share = curl_share_init();
    // Cleanup frees whichever of the two was made, and the null handle then keeps the jobs from
    // running.
    if (!m_handle || !m_share) {
        cleanup();
        return;
    }
    curl_share_setopt(static_cast<CURLSH*>(m_share), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(static_cast<CURLSH*>(m_share), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(static_cast<CURLSH*>(m_share), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_easy_setopt(Handle(m_handle), CURLOPT_SHARE, m_share);
    m_performed = false;
}

void HttpTransfer::renew()
{
    // libcurl 7.88 keeps a pointer to the last header of a handle's previous
    // reply, which a reply whose first header line is folded reads after it
    // was freed: every transfer after the first runs on a copy of the handle
    // that has only its options, and the connections stay in the share.
    CURL* fresh = curl_easy_duphandle(Handle(m_handle));
    if (!fresh)
        return;
    // A duplicated handle does not inherit the share, so it is attached again; without this the
    // copy would open its own connections.
    curl_easy_setopt(fresh, CURLOPT_SHARE, m_share);
    curl_easy_cleanup(Handle(m_handle));
    m_handle = fresh;
    m_performed = false;
}

void HttpTransfer::cleanup()
{
    // The easy handle goes first, because curl_share_cleanup refuses a share that a handle still
    // uses. Both pointers end up null, so the destructor may call this again after an explicit
    // cleanup.
    if (m_handle)
        curl_easy_cleanup(Handle(m_handle));
    m_handle = nullptr;
    if (m_share)
        curl_share_cleanup(static_cast<CURLSH*>(m_share));
    m_share = nullptr;
    m_doneBytes = 0;
    m_progress = nullptr;
    m_context = nullptr;
}

void HttpTransfer::prepare(const std::string& url, bool verifyPeer)
{
    CURL* handle = Handle(m_handle);
    m_url = url;
    curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
    // Anything else (file:, ftp:, ...) fails before a connection is made.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L); // jobs run on the libraries' own threads
    // m_limits is read for each request, so setLimits takes effect from the next one on. With the
    // defaults a transfer fails after staying below 1 byte per second for 60 seconds.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, m_limits.connectSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, verifyPeer ? 1L : 0L);
    // This option needs 2, not 1, to demand that the certificate's name matches the host.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, verifyPeer ? 2L : 0L);
    // libcurl names the system's bundle itself, so OpenSSL's variable would
    // go unheard; it is honoured here the way OpenSSL does.
    const char* bundle = std::getenv("SSL_CERT_FILE");
    if (bundle && *bundle) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, bundle);
        // Clearing the folder leaves the named file as the source of CA certificates.
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
}

// Marks the handle as used before the transfer, since a failed one uses it up too. Only a failed
// TLS handshake is tried again, once; it comes before any body, so the second attempt cannot store
// bytes twice. What httpCode and fileTime read afterwards belongs to the last attempt.
int HttpTransfer::perform()
{
    if (m_performed)
        renew();
    m_performed = true;
    CURLcode result = curl_easy_perform(Handle(m_handle));
    if (result == CURLE_SSL_CONNECT_ERROR) {
        renew();
        m_performed = true;
        result = curl_easy_perform(Handle(m_handle));
    }
    return result;
}

// libcurl gives 0 when no answer arrived, which statusFromHttpCode turns into transferFailed.
std::int32_t HttpTransfer::httpCode()
{
    long code = 0;
    if (curl_easy_getinfo(Handle(m_handle), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return static_cast<std::int32_t>(code);
}

// The callers switch CURLOPT_FILETIME on for the conditional requests, whose time they read here.
std::int64_t HttpTransfer::fileTime()
{
    curl_off_t time = -1;
    if (curl_easy_getinfo(Handle(m_handle), CURLINFO_FILETIME_T, &time) != CURLE_OK)
        return -1;
    return time;
}

TransferBuffer HttpTransfer::downloadToMemory(const std::string& url, std::int64_t ifModifiedSince, bool verifyPeer,
                                              TransferStatus& status, std::int64_t& fileTime)
{
    m_memory.clear();
    // On this path status and fileTime keep the values the caller put in.
    if (!m_handle)
        return {};
    prepare(url, verifyPeer);
    const bool conditional = ifModifiedSince > 0;
    // The unconditional values are set explicitly too, because renew copies the options of the
    // previous request into the new handle.
    curl_easy_setopt(Handle(m_handle), CURLOPT_TIMECONDITION,
                     conditional ? long{CURL_TIMECOND_IFMODSINCE} : long{CURL_TIMECOND_NONE});
    curl_easy_setopt(Handle(m_handle), CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(conditional ? ifModifiedSince : 0));
    curl_easy_setopt(Handle(m_handle), CURLOPT_FILETIME, conditional ? 1L : 0L);
    curl_easy_setopt(Handle(m_handle), CURLOPT_NOBODY, 0L);
    curl_easy_setopt(Handle(m_handle), CURLOPT_WRITEFUNCTION, &HttpTransferCallbacks::WriteMemory);
    curl_easy_setopt(Handle(m_handle), CURLOPT_WRITEDATA, this);
    // A body announced longer than the limit fails before it comes.
    curl_easy_setopt(Handle(m_handle), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxMemoryBytes));
    curl_easy_setopt(Handle(m_handle), CURLOPT_NOPROGRESS, 1L);

    if (perform() != CURLE_OK) {
        status = transferFailed;
    } else {
        const std::int32_t code = httpCode();
        if (conditional) {
            const std::int64_t time = this->fileTime();
            // A server may ignore the condition and answer 200, so the file time is compared as
            // well. With ifModifiedSince 1000, a time of 900 or 1000 means not modified and 1001 a
            // newer document; -1 leaves the decision to the HTTP code.
            if (code == 304 || (time != -1 && time <= ifModifiedSince)) {
                status = transferNotModified;
            } else {
                fileTime = time;
                status = statusFromHttpCode(code);
            }
        } else {
            status = statusFromHttpCode(code);
        }
    }
    // 0 lifts the limit again; it would otherwise be copied along with the handle and apply to
    // file downloads.
    curl_easy_setopt(Handle(m_handle), CURLOPT_MAXFILESIZE_LARGE, curl_off_t{0});
    TransferBuffer buffer;
    // Hands the bytes over without copying and leaves m_memory empty.
    buffer.bytes.swap(m_memory);
    return buffer;
}

void HttpTransfer::querySizes(const std::vector<std::string>& urls, std::vector<TransferStatus>& statuses,
                              std::vector<std::int64_t>& times, bool verifyPeer)
{
    if (!m_handle)
        return;
    // CountLength adds to this during the loop, and ReportProgress later passes it on as the
    // total.
    m_totalBytes = 0;
    for (std::size_t i = 0; i < urls.size() && i < times.size(); ++i) {
        const std::int64_t time = times[i];
        prepare(urls[i], verifyPeer);
        curl_easy_setopt(Handle(m_handle), CURLOPT_TIMECONDITION, time > 0 ? long{CURL_TIMECOND_IFMODSINCE} : long{CURL_TIMECOND_NONE});
        curl_easy_setopt(Handle(m_handle), CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(time > 0 ? time : 0));
        curl_easy_setopt(Handle(m_handle), CURLOPT_FILETIME, time > 0 ? 1L : 0L);
        curl_easy_setopt(Handle(m_handle), CURLOPT_NOBODY, 1L);
        curl_easy_setopt(Handle(m_handle), CURLOPT_HEADERFUNCTION, &HttpTransferCallbacks::CountLength);
        curl_easy_setopt(Handle(m_handle), CURLOPT_HEADERDATA, this);
        curl_easy_setopt(Handle(m_handle), CURLOPT_NOPROGRESS, 1L);
        std::int32_t code = perform() == CURLE_OK ? httpCode() : 0;
        if (time > 0) {
            const std::int64_t found = fileTime();
            // Turning an old file time into code 304 lets statusFromHttpCode answer both cases
            // alike, and times[i] then keeps the caller's value. Otherwise it takes the time
            // found, even -1.
            if (code == 304 || (found != -1 && found <= time))
                code = 304;
            else
                times[i] = found;
        }
        statuses.push_back(statusFromHttpCode(code));
    }
    // Later downloads inherit this handle's options, and their own Content-Length lines would be
    // counted again: a single file of 500 bytes would raise the total to 1000.
    curl_easy_setopt(Handle(m_handle), CURLOPT_HEADERFUNCTION, nullptr);
    // With no header function but this pointer still set, libcurl would pass the header lines to
    // the body's write function.
    curl_easy_setopt(Handle(m_handle), CURLOPT_HEADERDATA, nullptr);
}

void HttpTransfer::downloadToFiles(const std::vector<std::string>& urls, const std::vector<std::u16string>& paths,
                                   std::vector<TransferStatus>& statuses, std::vector<std::int64_t>* times,
                                   bool verifyPeer, ProgressFunction progress, void* context)
{
    if (!m_handle)
        return;
    std::vector<std::int64_t> noConditions;
    if (!times || times->empty()) {
        // querySizes makes one request per time, so a 0 for each path gets every URL that has a
        // path queried without a condition.
        noConditions.assign(paths.size(), 0);
        times = &noConditions;
    }
    // querySizes appends, and the loop below needs statuses[i] to belong to urls[i].
    statuses.clear();
    querySizes(urls, statuses, *times, verifyPeer);
    m_doneBytes = 0;
    m_progress = progress;
    m_context = context;
    m_progressAnswer = 1; // a download that never asked the function counts as stopped
    for (std::size_t i = 0; i < urls.size() && i < paths.size() && i < statuses.size(); ++i) {
        if (statuses[i] != transferOk)
            continue; // not modified or not there: its file stays as it is
        // Lives for one round of the loop; a round that ends without a commit removes the
        // temporary file and leaves the path as it was.
        AtomicFile file(wideToUtf8(paths[i]));
        if (!file.open()) {
            std::printf("No valid stream provided for writing\n");
            std::fflush(stdout);
            statuses[i] = transferFailed;
            continue;
        }
        prepare(urls[i], verifyPeer);
        curl_easy_setopt(Handle(m_handle), CURLOPT_TIMECONDITION, long{CURL_TIMECOND_NONE}); // the query decided
        curl_easy_setopt(Handle(m_handle), CURLOPT_NOBODY, 0L);
        curl_easy_setopt(Handle(m_handle), CURLOPT_WRITEFUNCTION, &HttpTransferCallbacks::WriteFile);
        curl_easy_setopt(Handle(m_handle), CURLOPT_WRITEDATA, &file);
        curl_easy_setopt(Handle(m_handle), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(Handle(m_handle), CURLOPT_XFERINFOFUNCTION, &HttpTransferCallbacks::ReportProgress);
        curl_easy_setopt(Handle(m_handle), CURLOPT_XFERINFODATA, this);
        const int result = perform();
        // Cancelling is decided before other errors: a stored answer other than 0 gives
        // transferCancelled whatever perform returned.
        if (result == CURLE_ABORTED_BY_CALLBACK || m_progressAnswer != 0) {
            statuses[i] = transferCancelled;
        } else if (result != CURLE_OK) {
            statuses[i] = transferFailed;
        } else {
            curl_off_t size = 0;
            curl_easy_getinfo(Handle(m_handle), CURLINFO_SIZE_DOWNLOAD_T, &size);
            // Counts the bytes received rather than those announced, so after files of 300 and 200
            // bytes the next one reports from 500 on.
            m_doneBytes += static_cast<double>(size);
            statuses[i] = statusFromHttpCode(httpCode());
            // An answer such as 404 also comes with CURLE_OK and has its body in the temporary
            // file; leaving it uncommitted keeps the error page off the path.
            if (statuses[i] == transferOk && !file.commit(false))
                statuses[i] = transferFailed;
        }
    }
    // The last round's file object is gone, so the handle must not keep its address.
    curl_easy_setopt(Handle(m_handle), CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(Handle(m_handle), CURLOPT_NOPROGRESS, 1L);
}
