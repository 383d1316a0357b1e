/*
 * Builds a throwaway profile with a database, picture files and a collection for thumbnail tests
 * to draw from. The constructor runs Build once and keeps its result in m_ready, so a caller has
 * to check IsReady before Collection, which dereferences a pointer that is still null when the
 * session did not open. The key made by KeyOf ties a live object, its file record and, for even
 * numbers, its stored thumbnail row together.
 */
#include "tests/imaging/windows/ThumbProfile.h"

#include "database/dispatch/DBDispatch.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveThumbObject.h"
#include "platform/image/LiveJpegEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tulk::test {

namespace {

// Gives back an empty result, with size left as it was, when the bitmap cannot be created; Build
// tests for that before it uses either picture.
MallocBytes SolidJpeg(int side, const QColor& colour, std::size_t& size)
{
    Bitmap32 bitmap;
    if (!bitmap.Create(side, side))
        return {};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* const p = bitmap.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(colour.blue());
            p[1] = static_cast<std::uint8_t>(colour.green());
            p[2] = static_cast<std::uint8_t>(colour.red());
        }
    CLiveJpegEncoder encoder;
    encoder.SetQuality(90);
    return encoder.Encode(bitmap, size);
}

} // namespace

ThumbProfile::ThumbProfile(int files, bool remote)
{
    m_ready = Build(files, remote);
}

ThumbProfile::~ThumbProfile()
{
    // Lookups still queued hold the collection's objects: the dispatchers
    // run them out and stop before the collection goes, and the collection
    // goes before the session's collection manager.
    (void)SyncImageDispatch();
    DispatchStop(GetDBDispatch());
    m_collection.reset();
    m_session.reset();
}

std::string ThumbProfile::KeyOf(int n)
{
    // F and 31 padded hex digits make 32 characters, 33 with the terminator, which fits the 40
    // bytes. KeyOf(10) is F, thirty zeros and A.
    char key[40];
    std::snprintf(key, sizeof key, "F%031X", n);
    return key;
}

bool ThumbProfile::Near(const QColor& a, const QColor& b)
{
    // The limit is inclusive and applies to each channel alone. The stored green and the file blue
    // lie 130 apart in green and 160 in blue, so one cannot pass for the other.
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
           && std::abs(a.blue() - b.blue()) <= 12;
}

bool ThumbProfile::Build(int files, bool remote)
{
    const std::filesystem::path profile = m_home.path() / "profile";
    const std::filesystem::path pictures = m_home.path() / "pictures";
    std::filesystem::create_directories(profile);
    std::filesystem::create_directories(pictures);
    m_session = CUserSession::Open(profile.string());
    if (!m_session)
        return false;
    m_collection.reset(CSelfManagedCollection::Create("thumbview"));
    std::string pathGuid;
    if (!DB_GetPathGuid(pictures.string() + "/", pathGuid) || pathGuid.empty())
        return false;
    std::size_t storedSize = 0;
    std::size_t fileSize = 0;
    // Both pictures are encoded once and reused for all files; side and colour differ, so a drawn
    // cell tells which source it came from.
    const MallocBytes stored = SolidJpeg(96, kStoredColour, storedSize);
    const MallocBytes picture = SolidJpeg(48, kFileColour, fileSize);
    if (!stored || !picture)
        return false;
    for (int n = 0; n < files; ++n) {
        const std::string key = KeyOf(n);
        const std::string name = "picture" + std::to_string(n) + ".jpg";
        auto* const thumb = new CLiveThumbObject(key.c_str());
        auto* const record = new CT_FileInfo;
        record->FileGUID.SetValue(key);
        record->PathGUID.SetValue(pathGuid);
        record->Name.SetValue(name);
        record->ContentTypeFlag.SetValue("0001");
        // The remote case changes this flag only: odd files are still written to disk.
        record->IsLocalFile.SetValue(remote ? 0 : 1);
        // Even files get this size too, although no picture of theirs is written to disk.
        record->Size.SetValue(static_cast<std::int64_t>(fileSize));
        record->Date.SetValue("20261212 10:00:00");
        thumb->SetFileRecord(record);
        m_collection->AddObject(thumb);
        // With three files, 0 and 2 get a database row and 1 gets a file on disk; none gets both.
        if (n % 2 == 0) {
            CT_FileGUIDToThumbnail row;
            row.FileGUID.SetValue(key);
            row.XThumbSize.SetValue(96);
            row.YThumbSize.SetValue(96);
            if (!DB_AddDBThumbFromThumbRecord(&row, stored.get(), static_cast<int>(storedSize)))
                return false;
        } else {
            std::ofstream out(pictures / name, std::ios::binary);
            out.write(static_cast<const char*>(static_cast<const void*>(picture.get())),
                      static_cast<std::streamsize>(fileSize));
            if (!out.good())
                return false;
        }
    }
    return WaitForDatabaseIdle();
}

} // namespace tulk::test
