#pragma once

#include "core/live/LiveImageDescriptor.h"
#include "database/thumbnails/ThumbnailImageCache.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CLiveImageObject;

// The in-memory cache of picture variants, one per session: for each file
// GUID text the variants made so far, in the order they were added. It owns
// every image stored in it until it is destroyed, also after their file was
// removed (holders keep pointers to them), and guards itself with its own
// lock, a leaf: nothing else is locked or called under it. The bytes it
// keeps are bounded: past the budget the least recently found or added
// variants are forgotten and their bytes freed, as a removed file's are, so
// that a picture asked for again is made again.
class CLiveImageCache : public IThumbnailImageCache {
public:
    // A few thousand thumbnails and album pictures.
    static constexpr std::size_t kByteBudget = std::size_t{32} << 20;

    explicit CLiveImageCache(std::size_t byteBudget = kByteBudget);
    ~CLiveImageCache() override;
    CLiveImageCache(const CLiveImageCache&) = delete;
    CLiveImageCache& operator=(const CLiveImageCache&) = delete;

    // The first stored image of the same file and variant, or null. An
    // image found without a file text gets the descriptor's.
    CLiveImageObject* Lookup(const CLiveImageDescriptor& descriptor);
    // Stores the image under a copy of the descriptor and answers the
    // cached image of that variant: the one given, or the one stored before
    // (the given one is freed then, so callers use what is answered).
    CLiveImageObject* Add(const CLiveImageDescriptor& descriptor, std::unique_ptr<CLiveImageObject> image);
    // Stores the image only when the cache holds none of its variant yet:
    // true, and the cache owns it; false leaves it with the caller.
    [[nodiscard]] bool AddIfNew(const CLiveImageDescriptor& descriptor, std::unique_ptr<CLiveImageObject>& image);
    // Forgets the file's variants and frees their bytes; the image objects
    // themselves stay until the cache goes, and their bitmaps until
    // ReleaseImages. False when the file had none.
    bool RemoveFile(const std::string& fileGuid) override;
    // Drops the decoded bitmaps of every image the cache holds, forgotten
    // ones too; bytes and variants stay. Bitmaps are drawn on the UI thread,
    // so only that thread lets them go.
    void ReleaseImages();

    // The stored thumbnail of a file as the 96 by 96 variant, unturned.
    bool AddStoredThumbnail(const std::string& fileGuid, void* bytes, int length,
                            std::vector<std::uint8_t>& copy) override;
    bool ProbeImageFile(const std::string& path, int& width, int& height) const override;

    // Tells this cache from every other one of the process, also from a later
    // one made at the same address: a session's cache from the next one's.
    std::uint64_t Serial() const { return m_serial; }

private:
    struct Entry {
        CLiveImageDescriptor descriptor;
        CLiveImageObject* image;
    };

    // A stored variant's place in the order of use, most recent first.
    struct Use {
        CLiveImageObject* image;
        std::string file;
        std::size_t bytes;
    };

    CLiveImageObject* LookupLocked(const CLiveImageDescriptor& descriptor);
    CLiveImageObject* StoreLocked(const CLiveImageDescriptor& descriptor, std::unique_ptr<CLiveImageObject> image);
    void TouchLocked(const CLiveImageObject* image);
    void ForgetUseLocked(const CLiveImageObject* image);
    // Forgets the least recently used variants, never `kept`, until the
    // bytes fit the budget.
    void EvictLocked(const CLiveImageObject* kept);

    const std::size_t m_budget;
    const std::uint64_t m_serial;
    std::mutex m_mutex;
    std::map<std::string, std::vector<Entry>> m_files;
    std::list<Use> m_uses;
    std::unordered_map<const CLiveImageObject*, std::list<Use>::iterator> m_useOf;
    std::size_t m_bytes = 0;
    // Every image ever stored, freed with the cache.
    std::vector<std::unique_ptr<CLiveImageObject>> m_images;
};
