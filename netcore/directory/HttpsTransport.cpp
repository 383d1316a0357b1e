/*
 * Carries out posts, uploads and downloads over pooled libcurl handles. Each operation acquires a
 * handle, sets its callbacks and progress hook, runs it through PerformTransfer, logs a failure
 * and releases the handle. The callbacks receive pointers to the caller's objects or to locals of
 * the operation, which works because the transfer ends before the operation returns.
 * ExchangeServerMessage adds the XML step on both sides of SendMessage, which takes its address
 * from the shared endpoint table.
 */
#include "netcore/directory/HttpsTransport.h"

#include "core/runtime/Log.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/directory/EndpointTable.h"
#include "netcore/directory/VNCDataInterfaces.h"
#include "protocol/CsmMessage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// What the progress hook of a transfer sees.
struct ProgressContext {
    // May be null; the hook then only watches for the shut-down.
    IDownloadProgressCallback* progress = nullptr;
    bool upload = false;
};

int ClampToInt(curl_off_t value)
{
    // A count of 3,000,000,000 bytes is reported as 2,147,483,647 instead of wrapping to a
    // negative number.
    return static_cast<int>(std::clamp<curl_off_t>(value, INT_MIN, INT_MAX));
}

// Installed on every transfer: a shut-down stops transfers in flight here,
// and a caller's progress object is told and may cancel.
int ProgressHook(void* data, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    // A non-zero answer makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which becomes
    // VNC_Aborted. A caller's cancellation below takes the same way, so the result does not tell
    // the two apart.
    if (CurlHandlePool::IsAborting())
        return 1;
    const auto* context = static_cast<const ProgressContext*>(data);
    if (!context || !context->progress)
        return 0;
    if (context->upload)
        context->progress->OnProgress(ClampToInt(upNow), ClampToInt(upTotal));
    else
        context->progress->OnProgress(ClampToInt(downNow), ClampToInt(downTotal));
    return context->progress->IsCancelled() ? 1 : 0;
}

void InstallProgress(CURL* handle, ProgressContext& context)
{
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ProgressHook);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &context);
    // libcurl leaves progress reports off by default; without this the hook would not run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

// Collects a reply; past kMaxReplyBytes (or when memory runs out) it takes
// nothing more, which fails the transfer instead of growing without end.
std::size_t AppendReplyBytes(char* bytes, std::size_t size, std::size_t count, void* data)
{
    auto* reply = static_cast<std::string*>(data);
    const std::size_t n = size * count;
    // Compares with the room left, so no sum can overflow, and the min keeps the subtraction from
    // going below 0. With 8,388,600 bytes held, 8 more fit and 9 are refused.
    if (n > kMaxReplyBytes - std::min(reply->size(), kMaxReplyBytes))
        return 0;
    // An exception must not pass through libcurl's C code, so it becomes a short count.
    try {
        reply->append(bytes, n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

int ToInt(std::size_t n)
{
    return static_cast<int>(std::min<std::size_t>(n, INT_MAX));
}

std::size_t WriteToSink(char* bytes, std::size_t size, std::size_t count, void* data)
{
    const std::size_t n = size * count;
    const int written = static_cast<IVNCDataSink*>(data)->Write(bytes, ToInt(n));
    // A negative answer becomes 0, since the cast would turn it into a huge count. Any count below
    // the offered one makes libcurl fail the transfer with a write error.
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

// The reply to a PUT goes to its sink, or nowhere.
std::size_t WriteToOptionalSink(char* bytes, std::size_t size, std::size_t count, void* data)
{
    // Claiming the full count without a sink lets libcurl carry on.
    return data ? WriteToSink(bytes, size, count, data) : size * count;
}

std::size_t ReadFromSource(char* buffer, std::size_t size, std::size_t count, void* data)
{
    const std::size_t n = size * count;
    if (n < 1)
        return 0;
    const int read = static_cast<IVNCDataSource*>(data)->Read(buffer, ToInt(n));
    // 0 means end of body to libcurl, so a negative answer from the source ends the body too.
    return read > 0 ? static_cast<std::size_t>(read) : 0;
}

// The transfer's result: libcurl's, mapped, or VNC_ServerError for a status
// other than 200.
VNCResult PerformTransfer(CurlHandlePool& pool, CURL* handle, CURLcode& curlResult)
{
    curlResult = pool.Perform(handle);
    VNCResult result = MapCurlResult(curlResult);
    // The status is read only after a complete transfer. As redirects are followed, it is the last
    // reply's; a 201 or 204 also counts as VNC_ServerError.
    if (curlResult == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200)
            result = VNC_ServerError;
    }
    return result;
}

void LogFailure(const char* operation, const std::string& url, VNCResult result, CURLcode curlResult)
{
    PPL_LogPrint(3, "%s - Server Error: %s (Err: %s, CURL Error: %s)", operation, url.c_str(),
                 GetVNCResultName(result).c_str(), curl_easy_strerror(curlResult));
}

} // namespace

VNCResult MapCurlResult(int curlResult)
{
    switch (curlResult) {
    case CURLE_OK:
        return VNC_OK;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP_POST_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_INTERFACE_FAILED:
    case CURLE_SEND_ERROR:
        return VNC_CommFailure;
    case CURLE_ABORTED_BY_CALLBACK:
        return VNC_Aborted;
    case 51: // the old peer-certificate code, now folded into CURLE_PEER_FAILED_VERIFICATION (60)
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
        return VNC_SecurityError;
    // Takes in write errors too, so an over-long reply or a sink that stops early ends as
    // VNC_Error.
    default:
        return VNC_Error;
    }
}

VNCResult SendMessage(const std::string& request, int messageId, std::string& reply)
{
    const std::string endpoint = GetEndpointTable().Lookup(messageId);
    if (endpoint.empty())
        return VNC_InvalidUrl;
    CurlHandlePool* pool = CurlHandlePool::Instance();
    CURL* handle = pool ? pool->Acquire() : nullptr;
    if (!handle)
        return VNC_Error;
    std::string buffer;
    ProgressContext context;
    curl_easy_setopt(handle, CURLOPT_URL, endpoint.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendReplyBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &buffer);
    // libcurl keeps this pointer without copying the text, so the request must stay unchanged
    // until the transfer ends. The explicit size below spares it from measuring up to a zero byte.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    InstallProgress(handle, context);
    CURLcode curlResult = CURLE_OK;
    const VNCResult result = PerformTransfer(*pool, handle, curlResult);
    // Tests libcurl's result, not the mapped one, so the body of a 500 reply still reaches the
    // caller. After a transport failure the caller's string is left as it was.
    if (curlResult == CURLE_OK)
        reply.assign(buffer.c_str()); // up to the first zero byte
    if (result != VNC_OK)
        LogFailure("SendMessage", endpoint, result, curlResult);
    pool->Release(handle);
    return result;
}

VNCResult ExchangeServerMessage(const csm::message& request, csm::message& reply)
{
    int messageId = 0;
    if (!GetServerMessageID(request, messageId))
        return VNC_InvalidParameter;
    std::string replyText;
    // Covers both writing the request and reading the reply; if the writing failed, the logged
    // reply text is empty. A reply with a status other than 200 returns before any parsing.
    try {
        std::string requestText;
        SaveXmlToString(request, requestText);
        const VNCResult result = SendMessage(requestText, messageId, replyText);
        if (result != VNC_OK)
            return result;
        LoadXmlFromString(replyText, reply);
    } catch (const XMLBindingException& error) {
        PPL_LogPrint(3, "Error occurred processing server response:\n%s\n%s", replyText.c_str(), error.what());
        return VNC_SerializationError;
    }
    return VNC_OK;
}

VNCResult PutUpload(const std::string& url, IVNCDataSource* source, IVNCDataSink* sink,
                    IDownloadProgressCallback* progress, const HttpHeaders* headers, double* uploadSpeed)
{
    if (!source)
        return VNC_InvalidParameter;
    CurlHandlePool* pool = CurlHandlePool::Instance();
    CURL* handle = pool ? pool->Acquire() : nullptr;
    if (!handle)
        return VNC_Error;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadFromSource);
    curl_easy_setopt(handle, CURLOPT_READDATA, source);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToOptionalSink);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, sink);
    // A size of -1 means unknown to libcurl, which then sends the body without announcing its
    // length.
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source->GetSize()));
    curl_slist* list = nullptr;
    if (headers) {
        for (const auto& [name, value] : *headers) {
            const std::string line = name + ": " + value;
            // On failure the append returns null and leaves the old list intact, so the pointer is
            // replaced only on success and the earlier nodes can still be freed.
            if (curl_slist* grown = curl_slist_append(list, line.c_str()))
                list = grown;
        }
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
    }
    ProgressContext context{progress, true};
    InstallProgress(handle, context);
    CURLcode curlResult = CURLE_OK;
    const VNCResult result = PerformTransfer(*pool, handle, curlResult);
    if (result != VNC_OK)
        LogFailure("PutUpload", url, result, curlResult);
    if (uploadSpeed) {
        // Has to be read before Release, which destroys the handle and its figures.
        curl_off_t speed = 0;
        curl_easy_getinfo(handle, CURLINFO_SPEED_UPLOAD_T, &speed);
        *uploadSpeed = static_cast<double>(speed);
    }
    pool->Release(handle);
    // libcurl uses the list without copying it, so it is freed only after the handle is gone; a
    // null list is accepted.
    curl_slist_free_all(list);
    return result;
}

VNCResult UrlDownload(const std::string& url, IVNCDataSink* sink, IDownloadProgressCallback* progress)
{
    if (!sink)
        return VNC_InvalidParameter;
    CurlHandlePool* pool = CurlHandlePool::Instance();
    CURL* handle = pool ? pool->Acquire() : nullptr;
    if (!handle)
        return VNC_Error;
    const TransferLimits limits = CurlHandlePool::GetLimits();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToSink);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, sink);
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // Lifts the overall limit that Acquire has set, so a long download may run on while bytes
    // arrive. The stall limit below ends it with CURLE_OPERATION_TIMEDOUT, which becomes
    // VNC_CommFailure.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    ProgressContext context{progress, false};
    InstallProgress(handle, context);
    CURLcode curlResult = CURLE_OK;
    const VNCResult result = PerformTransfer(*pool, handle, curlResult);
    if (result != VNC_OK)
        LogFailure("UrlDownload", url, result, curlResult);
    pool->Release(handle);
    return result;
}
