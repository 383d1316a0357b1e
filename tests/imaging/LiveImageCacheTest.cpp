#include "core/live/LiveImageDescriptor.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "platform/image/LiveJpegEncoder.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace live_image_cache_test {

const std::string kFile = "0123456789ABCDEF0123456789ABCDEF";

void* Copy(const std::string& bytes)
{
    void* block = std::malloc(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

std::string Frame(char marker, int width, int height)
{
    std::string frame("\xFF", 1);
    frame += marker;
    frame += std::string("\x00\x11\x08", 3);
    frame += static_cast<char>(height >> 8);
    frame += static_cast<char>(height & 0xFF);
    frame += static_cast<char>(width >> 8);
    frame += static_cast<char>(width & 0xFF);
    frame += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return frame;
}

const std::string kStart("\xFF\xD8", 2);
const std::string kEnd("\xFF\xD9", 2);

std::unique_ptr<CLiveImageObject> Wrap(const std::string& bytes)
{
    return CLiveImageDecoder().WrapJpeg(Copy(bytes), static_cast<int>(bytes.size()));
}

CLiveImageDescriptor Thumbnail(int size = 96)
{
    CLiveImageDescriptor descriptor;
    descriptor.SetFileGuidText(kFile);
    descriptor.SetRequestedSize(size, size);
    return descriptor;
}

TEST(LiveImageDecoder, WrapReadsTheSizeFromTheFrameHeader)
{
    const std::string app0 = std::string("\xFF\xE0\x00\x06JFIF", 8);
    struct Case {
        const char* name;
        std::string bytes;
        int width; // 0: refused
        int height;
    };
    const Case cases[] = {
        {"baseline", kStart + Frame('\xC0', 640, 480) + kEnd, 640, 480},
        {"progressive after an app segment", kStart + app0 + Frame('\xC2', 3000, 2000) + kEnd, 3000, 2000},
        {"fill bytes before a marker", kStart + std::string("\xFF", 1) + Frame('\xC0', 96, 64), 96, 64},
        {"huffman table is no frame", kStart + Frame('\xC4', 1, 1) + kEnd, 0, 0},
        {"no start of image", Frame('\xC0', 640, 480), 0, 0},
        {"ends before a frame", kStart + app0 + kEnd, 0, 0},
        {"frame cut short", kStart + Frame('\xC0', 640, 480).substr(0, 7), 0, 0},
        {"segment runs past the end", kStart + std::string("\xFF\xE0\x40\x00", 4) + Frame('\xC0', 9, 9), 0, 0},
        {"zero width", kStart + Frame('\xC0', 0, 480), 0, 0},
    };
    for (const Case& c : cases) {
        const auto image = Wrap(c.bytes);
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->GetWidth(), c.width) << c.name;
        EXPECT_EQ(image->GetHeight(), c.height) << c.name;
        EXPECT_EQ(image->GetSize(), c.bytes.size()) << c.name;
    }
    EXPECT_EQ(CLiveImageDecoder().WrapJpeg(nullptr, 4), nullptr);
}

TEST(LiveImageDecoder, PulledPicturesLargerThanTwiceTheBoxAreRefused)
{
    const struct {
        int width, height, boxWidth, boxHeight;
        bool taken;
    } cases[] = {
        {192, 192, 96, 96, true}, {193, 10, 96, 96, false}, {10, 193, 96, 96, false},
        {96, 64, 96, 96, true},   {640, 480, 640, 480, true}, {30000, 30000, 96, 96, false}, {10, 10, 0, 96, false},
    };
    for (const auto& c : cases) {
        const std::string jpeg = kStart + Frame('\xC0', c.width, c.height) + kEnd;
        const auto image = CLiveImageDecoder().WrapPulledJpeg(Copy(jpeg), static_cast<int>(jpeg.size()), c.boxWidth,
                                                              c.boxHeight);
        EXPECT_EQ(image != nullptr, c.taken) << c.width << " x " << c.height;
    }
}

TEST(LiveImageDecoder, ProbeReadsAFilesFrameHeaderOnly)
{
    const tulk::test::TempHome folder(false);
    const std::string picture = (folder.path() / "a.jpg").string();
    const std::string text = (folder.path() / "a.txt").string();
    // A metadata segment nearly as long as a segment can be ahead of the frame.
    const std::string exif = std::string("\xFF\xE1\xFF\xF0", 4) + std::string(0xFFEE, 'x');
    std::ofstream(picture, std::ios::binary) << kStart + exif + Frame('\xC0', 1024, 768) + kEnd;
    std::ofstream(text, std::ios::binary) << "not a picture";

    const CLiveImageCache cache;
    int width = 1;
    int height = 1;
    ASSERT_TRUE(cache.ProbeImageFile(picture, width, height));
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_FALSE(cache.ProbeImageFile(text, width, height));
    EXPECT_FALSE(cache.ProbeImageFile((folder.path() / "missing.jpg").string(), width, height));
    EXPECT_EQ(width, 1024); // a failed probe leaves the size as it was
}

TEST(LiveImageCache, AVariantIsStoredOnceAndOutlivesItsFile)
{
    CLiveImageCache cache;
    const std::string jpeg = kStart + Frame('\xC0', 96, 64) + kEnd;
    CLiveImageObject* const first = cache.Add(Thumbnail(), Wrap(jpeg));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Lookup(Thumbnail()), first);
    EXPECT_EQ(cache.Lookup(Thumbnail(160)), nullptr);
    CLiveImageDescriptor turned = Thumbnail();
    turned.SetRotation(90);
    EXPECT_EQ(cache.Lookup(turned), nullptr);

    // The same variant again: the stored one is answered, the offer freed.
    EXPECT_EQ(cache.Add(Thumbnail(), Wrap(jpeg)), first);
    CLiveImageObject* const larger = cache.Add(Thumbnail(160), Wrap(jpeg));
    ASSERT_NE(larger, nullptr);
    EXPECT_NE(larger, first);
    EXPECT_EQ(cache.Add(Thumbnail(), nullptr), nullptr);

    EXPECT_TRUE(cache.RemoveFile(kFile));
    EXPECT_FALSE(cache.RemoveFile(kFile));
    EXPECT_EQ(cache.Lookup(Thumbnail()), nullptr);
    // Holders of a removed file's images still reach them, without bytes.
    EXPECT_FALSE(first->HasData());
    EXPECT_FALSE(larger->HasData());
}

TEST(LiveImageCache, BitmapsAreDecodedOnDemandAndReleasedWholesale)
{
    Bitmap32 picture;
    ASSERT_TRUE(picture.Create(24, 16));
    std::size_t size = 0;
    MallocBytes jpeg = CLiveJpegEncoder().Encode(picture, size);
    ASSERT_TRUE(jpeg);
    CLiveImageCache cache;
    CLiveImageObject* const image =
        cache.Add(Thumbnail(), CLiveImageDecoder().WrapJpeg(jpeg.release(), static_cast<int>(size)));
    ASSERT_NE(image, nullptr);
    Bitmap32* const bitmap = image->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 24);
    EXPECT_EQ(image->GetBitmap(), bitmap); // decoded once

    cache.ReleaseImages();
    EXPECT_EQ(cache.Lookup(Thumbnail()), image);
    ASSERT_NE(image->GetBitmap(), nullptr); // decoded again
    std::vector<std::uint8_t> copy;
    EXPECT_TRUE(image->CopyData(copy));
    EXPECT_EQ(copy.size(), size);

    // A thumbnail object lets go of the cache's picture without emptying it.
    CLiveThumbObject* const thumb = new CLiveThumbObject(kFile.c_str());
    thumb->SetRecord(image);
    thumb->ReleaseImage();
    EXPECT_EQ(thumb->GetImage(), nullptr);
    EXPECT_TRUE(image->HasData());
    delete thumb;

    // A changed file's pictures lose their bytes at once, wherever the
    // change is noticed; their bitmaps, which a window may be drawing, go
    // only when the window thread releases them.
    const Bitmap32* const drawn = image->GetDecodedBitmap();
    ASSERT_NE(drawn, nullptr);
    std::thread([&cache] { EXPECT_TRUE(cache.RemoveFile(kFile)); }).join();
    EXPECT_FALSE(image->CopyData(copy));
    ASSERT_EQ(image->GetDecodedBitmap(), drawn);
    EXPECT_EQ(drawn->Width(), 24);
    cache.ReleaseImages();
    EXPECT_EQ(image->GetDecodedBitmap(), nullptr);
    EXPECT_EQ(image->GetBitmap(), nullptr); // no bytes to decode again

    // Bytes that are no JPEG never give a bitmap.
    CLiveImageObject noJpeg;
    noJpeg.SetData(Copy("not a picture"), 13);
    EXPECT_EQ(noJpeg.GetBitmap(), nullptr);
    EXPECT_EQ(noJpeg.GetBitmap(), nullptr);
}

// A picture of about a megabyte for the file: a frame header, then filler.
std::unique_ptr<CLiveImageObject> Megabyte()
{
    return Wrap(kStart + Frame('\xC0', 1024, 768) + std::string(std::size_t{1} << 20, '\0') + kEnd);
}

CLiveImageDescriptor ThumbnailOf(int file)
{
    CLiveImageDescriptor descriptor = Thumbnail();
    descriptor.SetFileGuidText(std::string(24, '0') + std::to_string(10'000'000 + file));
    return descriptor;
}

// A session that looks at picture after picture: the cache keeps the bytes
// of what was used lately within its budget and lets the oldest go, while
// the images it handed out stay for their holders.
TEST(LiveImageCache, KeepsTheRecentlyUsedVariantsWithinItsBudget)
{
    CLiveImageCache cache;
    std::vector<CLiveImageObject*> images;
    for (int file = 0; file < 48; ++file) {
        images.push_back(cache.Add(ThumbnailOf(file), Megabyte()));
        ASSERT_NE(images.back(), nullptr);
        // The first picture is shown again and again, and so stays.
        ASSERT_EQ(cache.Lookup(ThumbnailOf(0)), images[0]) << file;
    }
    EXPECT_TRUE(images[0]->HasData());
    EXPECT_TRUE(images[47]->HasData());
    EXPECT_EQ(cache.Lookup(ThumbnailOf(47)), images[47]);
    // The pictures of the start that were not shown again are gone; their
    // holders find them without bytes, and the next asker makes them again.
    EXPECT_EQ(cache.Lookup(ThumbnailOf(1)), nullptr);
    EXPECT_FALSE(images[1]->HasData());
    CLiveImageObject* const again = cache.Add(ThumbnailOf(1), Megabyte());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, images[1]);
    EXPECT_TRUE(again->HasData());
    int kept = 0;
    for (CLiveImageObject* image : images)
        kept += image->HasData() ? 1 : 0;
    EXPECT_LE(kept, 33) << "about a megabyte each";
}

} // namespace live_image_cache_test
