/*
 * Runs fuzzed bytes through three parts of the banner library: the feed reader, the JPEG decoder
 * and the HTTP client. Each body checks the results against limits it can work out itself, such as
 * the product list it supplied, width times height, or the length of the reply, and returns a text
 * that is empty when all holds. The HTTP body keeps one local server for the whole process and
 * gives it a new reply for each input.
 */
#include "fuzz/bodies/adbanner/BannerFuzzBodies.h"

#include "adbanner/banner/BannerAdList.h"
#include "adbanner/banner/BannerAdXML.h"
#include "adbanner/banner/JpegFromMemory.h"
#include "adbanner/banner/ProductVersions.h"
#include "adbanner/support/HttpTransfer.h"
#include "adbanner/support/ZepaException.h"
#include "adbanner/xml/DOMException.h"
#include "fuzz/bodies/http/RawReplyServer.h"
#include "fuzz/bodies/modules/FuzzFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

// The products of the feed seeds.
constexpr const char* kProducts[] = {"{11111111-AAAA-4000-8000-000000000001}",
                                     "{22222222-BBBB-4000-8000-000000000002}"};

// Every product the reader asks about is installed, active and English.
void Installed(AKQProductVersionList* list, void*)
{
    // The walk also ends at a node without an entry, so a list that holds no products is left as
    // it is.
    for (; list && list->entry; list = list->next) {
        list->entry->installed = 1;
        list->entry->state = "Active";
        list->entry->locale = "en";
    }
}

} // namespace

std::string FuzzBannerFeed(const std::uint8_t* data, std::size_t size)
{
    // The reader takes a signed 32-bit count, so longer input is passed over instead of being cut
    // by the cast below.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return "";
    const ProductVersions products(akvAllocateAKQProductVersionList());
    for (const char* guid : kProducts)
        akvAddGuidToAKQProductVersionList(guid, products.get());
    std::unique_ptr<BannerAdList> list;
    try {
        list = BannerAdXML::readFeed(reinterpret_cast<const char*>(data), static_cast<std::int32_t>(size),
                                     products.get(), Installed, nullptr);
    } catch (ZepaException* error) {
        // The library throws pointers, so the catcher owns the object and must delete it. An
        // exception is a proper end of the read, provided it says something.
        const std::unique_ptr<ZepaException> owned(error);
        return owned->getMessage().empty() ? "a ZepaException without a message" : "";
    } catch (DOMException* error) {
        const std::unique_ptr<DOMException> owned(error);
        return owned->message.empty() ? "a DOMException without a message" : "";
    } catch (const std::length_error&) {
        return ""; // no UTF-8: the parser refuses the negative count
    }
    if (!list)
        return "the reader gave no list";
    for (const BannerAdRecord* record : list->snapshot()) {
        // The reader was given these two products only, so a record of another one means that its
        // filter let something through.
        if (std::find(std::begin(kProducts), std::end(kProducts), record->getProductGuid()) == std::end(kProducts))
            return "a record of a product the host does not have: " + record->getProductGuid();
        // A click area takes at least one byte of the feed, so a larger count could not have come
        // from the input.
        if (record->hotSpots().size() > size)
            return "more click areas than bytes";
    }
    return "";
}

std::string FuzzBannerJpeg(const std::uint8_t* data, std::size_t size)
{
    std::size_t byteCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const MallocPtr<unsigned char> pixels = decodeJpegFromMemory(data, size, byteCount, width, height);
    if (!pixels)
        return "";
    // Both sides are known to be positive before the multiplication, which is done in 64 bits:
    // 65536 x 65536 would wrap to 0 in 32 bits and slip under the cap.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxBannerPixels)
        return "a picture of " + std::to_string(width) + " x " + std::to_string(height);
    // Three bytes per pixel without padding between rows: 10 x 4 needs exactly 120.
    if (byteCount != std::size_t(width) * std::size_t(height) * 3)
        return "a buffer of " + std::to_string(byteCount) + " bytes";
    // Every byte was written: the last one can be read.
    volatile unsigned char last = pixels.get()[byteCount - 1];
    (void)last;
    return "";
}

namespace {

bool IsStatus(TransferStatus status)
{
    return status == transferOk || status == transferFailed || status == transferCancelled
           || status == transferNotModified;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int32_t GoOn(void*, double, double)
{
    return 0;
}

} // namespace

std::string FuzzHttpTransfer(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return "";
    // Static, so the listening socket is opened once and not for each input.
    static RawReplyServer server;
    if (!server.IsListening())
        return "the reply server does not listen";
    server.SetReply(data + 1, size - 1);
    HttpTransfer transfer;
    TransferLimits limits;
    // A reply that stalls is given up on soon: the server closes after its reply.
    limits.connectSeconds = 2;
    limits.lowSpeedSeconds = 2;
    // Small enough for a fuzzed reply to exceed it, so that the refusal of long bodies is reached
    // as well.
    limits.maxMemoryBytes = 16 * 1024;
    transfer.setLimits(limits);
    transfer.initialize();
    const std::string url = server.Url("/banner/feed.xml");
    std::string fault;
    // The faults are kept in a variable and not returned from the cases, so that cleanup runs
    // whatever the job found.
    switch (data[0] & 3) {
    case 0:
    case 1: {
        TransferStatus status = transferFailed;
        std::int64_t fileTime = 0;
        // Jobs 0 and 1 differ only in the third-party time passed here, 0 or 1000.
        const TransferBuffer body = transfer.downloadToMemory(url, (data[0] & 1) != 0 ? 1000 : 0, false, status, fileTime);
        if (!IsStatus(status))
            fault = "a GET answered no status of the four";
        else if (body.bytes.size() > limits.maxMemoryBytes || body.bytes.size() > size)
            fault = "a body in memory is longer than the limit or the reply";
        break;
    }
    case 2: {
        std::vector<TransferStatus> statuses;
        std::vector<std::int64_t> times{0, 1000};
        // The same address is asked twice, so the answers must be counted per entry and not per
        // distinct address.
        transfer.querySizes({url, url}, statuses, times, false);
        if (statuses.size() != 2 || !std::all_of(statuses.begin(), statuses.end(), IsStatus))
            fault = "a size query answered other than a status per address";
        break;
    }
    default: {
        const std::string kept = "kept";
        // The file gets known content first; otherwise a failed download that had emptied it could
        // not be told from one that left it alone.
        const std::string path = WriteFuzzFile("banner.jpg", reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size());
        // Each byte becomes one unit, which is right only while the path is ASCII.
        std::u16string wide(path.begin(), path.end());
        std::vector<TransferStatus> statuses;
        transfer.downloadToFiles({url}, {wide}, statuses, nullptr, false, &GoOn, nullptr);
        if (statuses.size() != 1 || !IsStatus(statuses[0]))
            fault = "a download answered other than one status";
        else if (statuses[0] != transferOk && ReadFile(path) != kept)
            fault = "a download that did not succeed changed its file";
        break;
    }
    }
    transfer.cleanup();
    return fault;
}
