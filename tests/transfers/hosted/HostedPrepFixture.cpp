/*
 * Prepares the local half of a hosted upload for tests: a profile database with one folder record,
 * JPEG files on disk, and capacity and entry structures filled by hand. SetUp stores the folder
 * under a fixed GUID and AddFileRecord links its records to that GUID, so records are added after
 * SetUp. A record and its file are made separately; WriteHostedPicture produces the bytes and
 * touches no database.
 */
#include "tests/transfers/hosted/HostedPrepFixture.h"

#include "database/dispatch/DBFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageEncoder.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/MallocBytes.h"
#include "tests/support/BuildPaths.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace tulk::test {
namespace {

constexpr char kPath[] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

} // namespace

bool LoadHostedArt(int resource, Bitmap32& bitmap)
{
    int width = 0;
    int height = 0;
    // A failed decode returns before the assignment, so the caller's bitmap keeps its old content.
    auto decoded = CLiveImageDecoder().DecodeFileToBitmap(
        std::string(BuildPath("THUMB_ART")) + "/" + std::to_string(resource) + ".png", width, height);
    if (!decoded)
        return false;
    bitmap = *decoded;
    return true;
}

bool WriteHostedPicture(const std::filesystem::path& path, int width, int height)
{
    Bitmap32 bitmap;
    if (!bitmap.Create(width, height))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.Pixel(x, y);
            // The casts wrap at 256, so column 300 is stored as 44 and wide pictures repeat the
            // gradient.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 90;
        }
    std::size_t length = 0;
    const MallocBytes bytes = CLiveImageEncoder().EncodeBaselineJpeg(bitmap, length, 95);
    // A null encoder result ends the expression before the stream is built, so no empty file is
    // left behind.
    return bytes
           && std::ofstream(path, std::ios::binary)
                  .write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(length));
}

HostedUploadFileEntry HostedEntry(const std::string& fileGuid)
{
    HostedUploadFileEntry entry;
    entry[kEntryFileGuid] = fileGuid;
    return entry;
}

void OfferVariant(UploadCapacity& capacity, int variant, int width, int height)
{
    // The numbers are stored unchecked, which lets bounds tests pass in values such as 8193 or -1.
    capacity.offered[static_cast<std::size_t>(variant)] = 1;
    switch (variant) {
    case HV_IT: capacity.imageThumbWidth = width; capacity.imageThumbHeight = height; break;
    case HV_IS: capacity.imageSmallPreviewWidth = width; capacity.imageSmallPreviewHeight = height; break;
    case HV_IL: capacity.imageLargePreviewWidth = width; capacity.imageLargePreviewHeight = height; break;
    case HV_VT: capacity.videoThumbWidth = width; capacity.videoThumbHeight = height; break;
    case HV_VF: capacity.videoMultiFrameWidth = width; capacity.videoMultiFrameHeight = height; break;
    case HV_VC: capacity.videoClipBitrate = width; capacity.videoClipMaxRunningTime = height; break;
    case HV_AT: capacity.audioThumbWidth = width; capacity.audioThumbHeight = height; break;
    case HV_AC: capacity.audioClipBitrate = width; capacity.audioClipMaxRunningTime = height; break;
    default: break;
    }
}

void HostedPrepFixture::SetUp()
{
    DispatchFixture::SetUp();
    m_temp = UseMediaCache();
    CT_LocalPaths path;
    path.PathGUID.SetValue(kPath);
    path.PathName.SetValue(m_home.path().string() + "/");
    ASSERT_EQ(DB_AddRecord(&path), 1);
}

std::string HostedPrepFixture::AddFileRecord(const std::string& name, const std::string& contentType, int rotation)
{
    const std::string number = std::to_string(++m_files);
    // Pads the counter to 32 characters: the first file gets 31 F's and "1", the tenth gets 30 F's
    // and "10". The counter belongs to the fixture object, so numbering restarts with each test.
    const std::string guid = std::string(32 - number.size(), 'F') + number;
    CT_FileInfo info;
    info.FileGUID.SetValue(guid);
    info.Name.SetValue(name);
    info.PathGUID.SetValue(kPath);
    info.Date.SetValue(kDate);
    info.ContentTypeFlag.SetValue(contentType);
    info.Rotation.SetValue(rotation);
    AddLocalFile(info);
    return guid;
}

} // namespace tulk::test
