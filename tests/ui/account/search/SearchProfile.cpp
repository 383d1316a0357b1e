/*
 * Opens a real user session in a temporary home and fills it with album, file and link rows, and
 * draws banded JPEGs for tests that need pictures with signatures. The rows go in through the
 * program's own database calls, which is why a SearchProfile must be alive before any are written.
 * Link joins an album and a file by GUID alone, so callers pass it the GUID that AddFile answers.
 * The media cache root is set through a free function rather than held in the object, so tests
 * should keep one profile at a time.
 */
#include "tests/ui/account/search/SearchProfile.h"

#include "database/dispatch/DBFrontEnd.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "imaging/UserSession.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/LiveJpegEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace tulk::test {

// m_home is declared before m_session, so the folder's path is ready when Open needs it.
SearchProfile::SearchProfile() : m_session(CUserSession::Open(m_home.path().string()))
{
    MediaFileCache_SetRoot((m_home.path() / "PCache").string());
    EXPECT_TRUE(MediaFileCache_CreateFolders());
}

SearchProfile::~SearchProfile()
{
    // The session closes first, while its folder still exists: m_home is destroyed only after this
    // body ends.
    m_session.reset();
    MediaFileCache_SetRoot("");
}

void SearchProfile::AddAlbum(const std::string& guid, const std::string& type, const std::string& rating,
                             const std::string& name, const std::string& description) const
{
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(guid);
    album.AlbumUserGUID.SetValue(kLocalClient);
    album.AlbumMachineGUID.SetValue(kMachine);
    album.AlbumTypeFlag.SetValue(type);
    album.AlbumRatingFlag.SetValue(rating);
    album.AlbumName.SetValue(name);
    album.AlbumDescription.SetValue(description);
    ASSERT_EQ(DB_AddRecord(&album), 1);
}

std::string SearchProfile::AddFile(std::string guid, const std::string& name, const std::string& contentType,
                                   int decodeState, const std::string& date, const std::filesystem::path& path,
                                   bool local) const
{
    CT_FileInfo file;
    if (!path.empty()) {
        std::string pathGuid;
        // With a path, the lookup replaces the caller's guid, so such callers can pass an empty
        // one. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(DB_GetPathGuid(path.parent_path().string() + "/", pathGuid));
        EXPECT_TRUE(DB_GetFileGuid(pathGuid, path.filename().string(), guid, 1));
        file.PathGUID.SetValue(pathGuid);
    }
    file.FileGUID.SetValue(guid);
    file.Name.SetValue(name);
    file.ContentTypeFlag.SetValue(contentType);
    file.DecodeState.SetValue(decodeState);
    file.Date.SetValue(date);
    file.IsLocalFile.Set(local);
    file.Description.SetValue("about " + name);
    EXPECT_EQ(DB_AddRecord(&file), 1);
    return guid;
}

void SearchProfile::Link(const std::string& albumGuid, const std::string& fileGuid) const
{
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(albumGuid);
    link.FileGUID.SetValue(fileGuid);
    ASSERT_EQ(DB_AddRecord(&link), 1);
}

std::string PatternJpegBytes(int pattern, int width, int height)
{
    Bitmap32 bitmap;
    EXPECT_TRUE(bitmap.Create(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Bands whose count and direction the pattern sets, in picture
            // proportions, so a resized copy has the same look.
            const int u = x * 16 / width;
            const int v = y * 16 / height;
            // For pattern 1 the sum is 2u + 2v: along the top row u = 0 and 1 give 0 (on), u = 2
            // gives 4 / 3 = 1 (off), and u = 3 gives 2 (on again).
            const bool on = ((u * (pattern + 1) + v * (pattern % 3 + 1)) / 3) % 2 == 0;
            std::uint8_t* const pixel = bitmap.Pixel(x, y);
            // The remainder is taken before the subtraction, so both values fit a byte: pattern 9
            // gives 360 % 256 = 104 when on and 255 - 14 = 241 when off.
            pixel[0] = static_cast<std::uint8_t>(on ? 40 * pattern % 256 : 255 - 30 * pattern % 256);
            pixel[1] = static_cast<std::uint8_t>(on ? 200 : 20);
            pixel[2] = static_cast<std::uint8_t>(on ? 10 : 230);
            pixel[3] = 255;
        }
    }
    std::size_t size = 0;
    CLiveJpegEncoder encoder;
    encoder.SetQuality(90);
    const MallocBytes bytes = encoder.Encode(bitmap, size);
    EXPECT_TRUE(bytes);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : std::string();
}

void WritePatternJpeg(const std::filesystem::path& path, int pattern, int width, int height)
{
    const std::string bytes = PatternJpegBytes(pattern, width, height);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream not good, so a missing folder is reported here.
    ASSERT_TRUE(file.good());
}

} // namespace tulk::test
