#pragma once

#include "platform/image/Bitmap32.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class WatermarkInfo;

// Draws watermark definitions into renderings (logos and text side by side
// in a strip, turned and faded) and keeps the renderings at the reference
// size as PNG files named by the watermark's GUID. A GUID's content never
// changes, so a file once written is never stale, and the last few decoded
// renderings are also kept in memory. Safe to use from any thread.
class WatermarkCache {
public:
    static constexpr unsigned kReferenceSize = 1024;

    static WatermarkCache& Instance();

    // The folder, with or without a trailing separator. Without one (empty)
    // renderings are kept in memory only and no file is read, written or
    // deleted.
    void SetFolder(const std::string& folder);
    std::string GetFolder() const;

    // Draws at reference size (1024 for 0). Leaves out untouched for a
    // default record or a zero scale; out becomes empty when a logo cannot
    // be read or the strip cannot be made.
    static void RenderStrip(const WatermarkInfo& info, unsigned referenceSize, Bitmap32* out);
    // The length of the text's longest line in heights of the strip (its
    // font grows with the strip): text wider than the strip's length less
    // its logos is cut. 0 without text.
    static double TextLength(const WatermarkInfo& info);
    // The rendering at the reference size: from memory, from the cache
    // file, or drawn and written to the cache file.
    void GetRendering(const WatermarkInfo& info, Bitmap32* out);
    // The info of the watermark the GUID names and its rendering; info stays
    // reset and out unchanged when the GUID names none.
    void GetRenderingByGuid(const std::string& guid, WatermarkInfo* info, Bitmap32* out);
    // Deletes the cached rendering of a valid GUID text.
    void DeleteRendering(const std::string& guid);
    // Deletes the renderings of GUIDs that name no watermark; files whose
    // names are not GUIDs stay.
    void Purge();

private:
    WatermarkCache() = default;
    std::string PathOf(const std::string& guid) const;
    std::shared_ptr<const Bitmap32> Remembered(const std::string& guid);
    void Remember(const std::string& guid, std::shared_ptr<const Bitmap32> rendering);

    // Renderings are about 600 x 90 pixels: a few dozen cost little.
    static constexpr std::size_t kRemembered = 32;

    mutable std::mutex m_mutex;
    std::string m_folder;
    std::list<std::pair<std::string, std::shared_ptr<const Bitmap32>>> m_recent; // most recent first
};
