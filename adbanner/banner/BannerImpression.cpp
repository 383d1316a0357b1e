/*
 * Reports a shown picture by one request on a detached thread, so the caller never waits for the
 * server; the heap-allocated address passes from sendImpression to SendRequest.
 */
#include "adbanner/banner/BannerImpression.h"

#include "adbanner/banner/BannerAdSession.h"
#include "adbanner/support/DetachedThread.h"
#include "adbanner/support/StringUtils.h"

#include <memory>
#include <string>

namespace {

std::int32_t SendRequest(void* argument)
{
    const std::unique_ptr<std::string> url(static_cast<std::string*>(argument));
    HttpTransfer transfer;
    transfer.initialize();
    transfer.setLimits(kImpressionLimits);
    TransferStatus status = transferFailed;
    std::int64_t fileTime = 0;
    // The answer tells nothing: an impression is counted by its request.
    (void)transfer.downloadToMemory(*url, 1, true, status, fileTime);
    transfer.cleanup();
    return 0;
}

} // namespace

void sendImpression(const BannerAdSession& session, std::int32_t imageId)
{
    std::string url = replaceAll(session.getImpressionUrl(), "%IMAGE_ID%", intToString(imageId));
    if (url.empty())
        return;
    auto argument = std::make_unique<std::string>(std::move(url));
    // If starting throws, the address is still owned here and freed. Afterwards only the pointer
    // is given up, as the thread may already have deleted the string.
    startDetachedThread(&SendRequest, argument.get());
    (void)argument.release(); // the thread's now
}
