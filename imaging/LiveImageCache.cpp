#include "imaging/LiveImageCache.h"

#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"

namespace {

const std::string& FileText(const CLiveImageDescriptor& descriptor)
{
    return descriptor.GetFileGuid();
}

} // namespace

CLiveImageCache::CLiveImageCache() = default;

CLiveImageCache::~CLiveImageCache() = default;

CLiveImageObject* CLiveImageCache::Lookup(const CLiveImageDescriptor& descriptor)
{
    const std::lock_guard lock(m_mutex);
    return LookupLocked(descriptor);
}

CLiveImageObject* CLiveImageCache::LookupLocked(const CLiveImageDescriptor& descriptor)
{
    const auto file = m_files.find(FileText(descriptor));
    if (file == m_files.end())
        return nullptr;
    for (const Entry& entry : file->second) {
        if (entry.image && entry.descriptor.IsSameVariant(descriptor)) {
            if (entry.image->GetGuidText().empty())
                entry.image->SetGuidText(FileText(descriptor));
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
    if (CLiveImageObject* const cached = LookupLocked(descriptor))
        return cached;
    return StoreLocked(descriptor, std::move(image));
}

bool CLiveImageCache::AddIfNew(const CLiveImageDescriptor& descriptor, std::unique_ptr<CLiveImageObject>& image)
{
    if (!image)
        return false;
    const std::lock_guard lock(m_mutex);
    if (LookupLocked(descriptor))
        return false;
    (void)StoreLocked(descriptor, std::move(image));
    return true;
}

CLiveImageObject* CLiveImageCache::StoreLocked(const CLiveImageDescriptor& descriptor,
                                               std::unique_ptr<CLiveImageObject> image)
{
    CLiveImageObject* const stored = m_images.emplace_back(std::move(image)).get();
    m_files[FileText(descriptor)].push_back(Entry{descriptor, stored});
    return stored;
}

bool CLiveImageCache::RemoveFile(const std::string& fileGuid)
{
    const std::lock_guard lock(m_mutex);
    const auto file = m_files.find(fileGuid);
    if (file == m_files.end())
        return false;
    for (const Entry& entry : file->second) {
        entry.image->ReleaseBitmap();
        entry.image->FreeData();
    }
    m_files.erase(file);
    return true;
}

void CLiveImageCache::ReleaseImages()
{
    const std::lock_guard lock(m_mutex);
    for (const auto& [file, entries] : m_files)
        for (const Entry& entry : entries)
            entry.image->ReleaseBitmap();
}

bool CLiveImageCache::ProbeImageFile(const std::string& path, int& width, int& height) const
{
    return CLiveImageDecoder().ProbeImageFile(path, width, height);
}

const void* CLiveImageCache::AddStoredThumbnail(const std::string& fileGuid, void* bytes, int length,
                                                int* cachedLength)
{
    std::unique_ptr<CLiveImageObject> image = CLiveImageDecoder().WrapJpeg(bytes, length);
    if (!image || !cachedLength)
        return nullptr;
    CLiveImageDescriptor descriptor;
    descriptor.SetRotation(0);
    descriptor.SetRequestedSize(96, 96);
    descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
    descriptor.SetFileGuidText(fileGuid);
    image->SetGuidText(fileGuid);
    const CLiveImageObject* const cached = Add(descriptor, std::move(image));
    if (!cached || !cached->HasData())
        return nullptr;
    *cachedLength = static_cast<int>(cached->GetSize());
    return cached->GetData();
}
