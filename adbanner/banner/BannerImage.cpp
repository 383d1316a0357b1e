/*
 * Turns a banner record into the C-style picture handed to the host, and takes such pictures apart
 * again. The cached file is read whole and decoded, then pixels, size and click areas are gathered
 * in one block, and the impression goes out only once that picture is complete. All memory that
 * leaves here comes from the malloc family, so freeBannerImage can undo it piece by piece with
 * std::free.
 */
#include "adbanner/banner/BannerImage.h"

#include "adbanner/banner/BannerAdSession.h"
#include "adbanner/banner/BannerImpression.h"
#include "adbanner/banner/JpegFromMemory.h"
#include "adbanner/banner/MallocPtr.h"
#include "adbanner/support/FileUtils.h"
#include "adbanner/support/StringUtils.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// The zero fill matters: the last node's next stays null, which is what ends the chain for
// FreeHotSpots.
template <typename T>
MallocPtr<T> Allocate()
{
    MallocPtr<T> block(static_cast<T*>(std::calloc(1, sizeof(T))));
    if (!block)
        throw std::bad_alloc();
    return block;
}

void FreeHotSpots(HotSpotNode* node)
{
    // The next pointer is read first, because the node holding it is freed in the same round. A
    // null chain does nothing.
    while (node) {
        HotSpotNode* next = node->next;
        if (node->hotSpot)
            std::free(node->hotSpot->url);
        std::free(node->hotSpot);
        std::free(node);
        node = next;
    }
}

// The record's click areas as the exported chain, first to last; null for none.
HotSpotNode* BuildHotSpots(const BannerAdRecord& record)
{
    MallocPtr<HotSpotNode> head;
    HotSpotNode* last = nullptr;
    try {
        for (const BannerHotSpot* spot : record.hotSpots()) {
            MallocPtr<HotSpotRecord> hotSpot = Allocate<HotSpotRecord>();
            hotSpot->xOffset = spot->getXOffset();
            hotSpot->yOffset = spot->getYOffset();
            hotSpot->width = spot->getWidth();
            hotSpot->height = spot->getHeight();
            // The picture gets its own copy of the address, so it does not depend on how long the
            // record lives.
            hotSpot->url = strdup(spot->getUrl().c_str());
            if (!hotSpot->url)
                throw std::bad_alloc();
            MallocPtr<HotSpotNode> node = Allocate<HotSpotNode>();
            node->hotSpot = hotSpot.release();
            // Kept as a plain pointer, since either branch below empties the owning one.
            HotSpotNode* added = node.get();
            if (last)
                last->next = node.release();
            else
                head = std::move(node);
            last = added;
        }
    } catch (...) {
        // Freeing the head alone would lose the nodes behind it, so the whole partial chain goes.
        FreeHotSpots(head.release());
        throw;
    }
    return head.release();
}

} // namespace

std::int32_t buildBannerImage(BannerAdSession& session, BannerAdRecord* record, BannerAdImage** image)
{
    *image = nullptr;
    const std::int32_t imageId = record->getImageId();
    const std::u16string path = session.getArtworkDirectory() + pathSeparator() + intToWideString(imageId) + u".jpg";
    const std::int32_t size = fileSize(path);
    if (size == 0)
        return AKUS_NOTHING_TO_DISPLAY;
    // A file over 2 GiB (size -1) is no banner: dropped like one that does not decode.
    const std::unique_ptr<char[]> bytes = size > 0 ? readWholeFile(path, size) : nullptr;
    if (size > 0 && !bytes)
        return AKUS_NOTHING_TO_DISPLAY; // it went away or shrank meanwhile; left for the next update
    std::size_t byteCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    MallocPtr<unsigned char> pixels;
    if (bytes) {
        pixels = decodeJpegFromMemory(reinterpret_cast<const unsigned char*>(bytes.get()),
                                      static_cast<std::size_t>(size), byteCount, width, height);
    }
    // Pixels are null here after a failed decode or for size -1, which skipped the read. The
    // record must not be touched after the list has removed it.
    if (!pixels) {
        (void)deleteFile(path); // one already gone is what we want
        session.deleteImageRecord(imageId);
        if (BannerAdList* list = session.getAdList())
            list->remove(record); // and deleted
        return AKUS_NOTHING_TO_DISPLAY;
    }
    MallocPtr<BannerAdImage> built = Allocate<BannerAdImage>();
    built->width = width;
    built->height = height;
    // BuildHotSpots can throw, so the pixels change owner only after it; until then their own
    // pointer frees them.
    built->hotSpots = BuildHotSpots(*record);
    built->pixels = pixels.release();
    sendImpression(session, imageId);
    *image = built.release();
    return AKUS_OK;
}

void freeBannerImage(BannerAdImage* image)
{
    if (!image)
        return;
    std::free(image->pixels);
    FreeHotSpots(image->hotSpots);
    std::free(image);
}
