/*
 * Finds JPEG variants by file text and descriptor and bounds the bytes they hold. The public
 * methods take the mutex once and then call the Locked helpers, which expect it held, since a
 * std::mutex must not be locked twice by one thread. A variant in use stands in m_files, m_uses
 * and m_useOf, which change together; m_images alone owns the images, so forgetting a variant
 * leaves pointers handed out earlier valid while the cache lives.
 */
#include "imaging/LiveImageCache.h"

#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"

#include <atomic>

namespace {

const std::string& FileText(const CLiveImageDescriptor& descriptor)
{
    return descriptor.GetFileGuid();
}

// Atomic, so caches built at once on different threads still draw different numbers.
std::atomic<std::uint64_t> g_nextSerial{1};

} // namespace

CLiveImageCache::CLiveImageCache(std::size_t byteBudget) : m_budget(byteBudget), m_serial(g_nextSerial++) {}

CLiveImageCache::~CLiveImageCache() = default;

CLiveImageObject* CLiveImageCache::Lookup(const CLiveImageDescriptor& descriptor)
{
    const std::lock_guard lock(m_mutex);
    return LookupLocked(descriptor);
}

// Walks the file's variants in the order they were added and takes the first match. A hit also
// counts as a use, even when it comes from the check inside Add or AddIfNew.
CLiveImageObject* CLiveImageCache::LookupLocked(const CLiveImageDescriptor& descriptor)
{
    const auto file = m_files.find(FileText(descriptor));
    if (file == m_files.end())
        return nullptr;
    for (const Entry& entry : file->second) {
        if (entry.image && entry.descriptor.IsSameVariant(descriptor)) {
            if (entry.image->GetGuidText().empty())
                entry.image->SetGuidText(FileText(descriptor));
            TouchLocked(entry.image);
            return entry.image;
        }
    }
    return nullptr;
}

CLiveImageObject* CLiveImageCache::Add(const CLiveImageDescriptor& descriptor, std::unique_ptr<CLiveImageObject> image)
{
    if (!image)
        return nullptr;
    const std::lock_guard lock(m_mutex);
    // Looking and storing under one lock means that of two threads that made the same variant, the
    // later one gets the earlier one's image.
    if (CLiveImageObject* const cached = LookupLocked(descriptor))
        return cached;
    return StoreLocked(descriptor, std::move(image));
}

bool CLiveImageCache::AddIfNew(const CLiveImageDescriptor& descriptor, std::unique_ptr<CLiveImageObject>& image)
{
    if (!image)
        return false;
    const std::lock_guard lock(m_mutex);
    // The caller's pointer is moved from only after this check, so on false it still holds its
    // image.
    if (LookupLocked(descriptor))
        return false;
    (void)StoreLocked(descriptor, std::move(image));
    return true;
}

// Looks for no duplicate itself: its callers have done so under the same lock.
CLiveImageObject* CLiveImageCache::StoreLocked(const CLiveImageDescriptor& descriptor,
                                               std::unique_ptr<CLiveImageObject> image)
{
    CLiveImageObject* const stored = m_images.emplace_back(std::move(image)).get();
    m_files[FileText(descriptor)].push_back(Entry{descriptor, stored});
    // The count is noted in the Use, and the same number is subtracted later, so m_bytes stays
    // right whatever becomes of the image's own size.
    const std::size_t bytes = stored->GetSize();
    m_uses.push_front(Use{stored, FileText(descriptor), bytes});
    m_useOf[stored] = m_uses.begin();
    m_bytes += bytes;
    EvictLocked(stored);
    return stored;
}

void CLiveImageCache::TouchLocked(const CLiveImageObject* image)
{
    const auto use = m_useOf.find(image);
    // Splicing relinks the node without copying it, so the iterator held in m_useOf stays valid.
    if (use != m_useOf.end())
        m_uses.splice(m_uses.begin(), m_uses, use->second);
}

void CLiveImageCache::ForgetUseLocked(const CLiveImageObject* image)
{
    const auto use = m_useOf.find(image);
    if (use == m_useOf.end())
        return;
    // Both lines read through the list iterator, so they come before its map entry is erased.
    m_bytes -= use->second->bytes;
    m_uses.erase(use->second);
    m_useOf.erase(use);
}

void CLiveImageCache::EvictLocked(const CLiveImageObject* kept)
{
    // With a budget of 32 MiB, 31 held and 2 added, variants go from the back until at most 32
    // remain. A single picture of 40 MiB pushes out all others and stays, as the loop stops on
    // reaching it.
    while (m_bytes > m_budget && !m_uses.empty() && m_uses.back().image != kept) {
        // A copy, because ForgetUseLocked erases the list node it comes from.
        const Use oldest = m_uses.back();
        ForgetUseLocked(oldest.image);
        const auto file = m_files.find(oldest.file);
        if (file != m_files.end()) {
            std::erase_if(file->second, [&oldest](const Entry& entry) { return entry.image == oldest.image; });
            // An empty list would make RemoveFile answer true for a file with no variants left.
            if (file->second.empty())
                m_files.erase(file);
        }
        // The object stays for its holders, without bytes; its bitmap, which
        // a window may be drawing, goes with the next ReleaseImages.
        oldest.image->FreeData();
    }
}

bool CLiveImageCache::RemoveFile(const std::string& fileGuid)
{
    const std::lock_guard lock(m_mutex);
    const auto file = m_files.find(fileGuid);
    if (file == m_files.end())
        return false;
    // The bitmaps stay: a window may be drawing one now, and only the window
    // thread lets them go (ReleaseImages).
    for (const Entry& entry : file->second) {
        entry.image->FreeData();
        ForgetUseLocked(entry.image);
    }
    m_files.erase(file);
    return true;
}

void CLiveImageCache::ReleaseImages()
{
    const std::lock_guard lock(m_mutex);
    for (const std::unique_ptr<CLiveImageObject>& image : m_images)
        image->ReleaseBitmap();
}

bool CLiveImageCache::ProbeImageFile(const std::string& path, int& width, int& height) const
{
    return CLiveImageDecoder().ProbeImageFile(path, width, height);
}

bool CLiveImageCache::AddStoredThumbnail(const std::string& fileGuid, void* bytes, int length,
                                         std::vector<std::uint8_t>& copy)
{
    copy.clear();
    // The block belongs to WrapJpeg from here on, also when it fails, so no path below frees it.
    std::unique_ptr<CLiveImageObject> image = CLiveImageDecoder().WrapJpeg(bytes, length);
    if (!image)
        return false;
    CLiveImageDescriptor descriptor;
    descriptor.SetRotation(0);
    descriptor.SetRequestedSize(96, 96);
    descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
    descriptor.SetFileGuidText(fileGuid);
    image->SetGuidText(fileGuid);
    // When the variant was there already, the copy holds the cached image's bytes, not those
    // passed in. The cache's lock is free again by then, so another thread may have emptied the
    // image, and CopyData then answers false.
    const CLiveImageObject* const cached = Add(descriptor, std::move(image));
    return cached && cached->CopyData(copy);
}
