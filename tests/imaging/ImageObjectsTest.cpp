/*
 * Pins down how picture descriptors are compared and who owns what a picture object is given. A
 * descriptor says which variant of a file is wanted, an image object holds encoded bytes and a
 * bitmap, and thumbnails and search results point at such an image beside a file record of their
 * own. Ownership is observed from outside: the file record counts its destruction, and the image
 * must still report its bytes once the objects pointing at it are gone.
 */
#include "database/tables/Tables.h"
#include "core/live/LiveImageDescriptor.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/SearchResultObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char kKey[] = "0123456789ABCDEF0123456789ABCDEF";

// A file record that counts its destruction.
class CountedFileInfo : public CT_FileInfo {
public:
    // The counter is borrowed and written in the destructor, so it must outlive the record.
    explicit CountedFileInfo(int* deleted) : m_deleted(deleted) {}
    ~CountedFileInfo() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// Uses malloc because the image object takes the block over and frees it. The 0xFF filling is no
// decodable JPEG, which is enough here: the tests ask for presence and size, not for pixels.
void* JpegBytes(std::uint32_t count)
{
    void* bytes = std::malloc(count);
    std::memset(bytes, 0xFF, count);
    return bytes;
}

} // namespace

TEST(LiveImageDescriptor, VariantsDifferByRequestedSizeRotationAndWatermarkOnly)
{
    CLiveImageDescriptor thumb;
    int width = 0, height = 0;
    thumb.GetRequestedSize(width, height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(thumb.GetTransformGuid(), kNullGuidText);
    EXPECT_EQ(thumb.GetQuality(), 70);
    thumb.SetFileGuidText("abcdef0123456789abcdef0123456789");
    EXPECT_EQ(thumb.GetFileGuid(), "ABCDEF0123456789ABCDEF0123456789");
    thumb.SetRequestedSize(96, 96);

    // Encoded size and quality describe the outcome, not the request, so an encoded 96 x 72
    // picture still answers a request for 96 x 96.
    CLiveImageDescriptor encoded(thumb);
    encoded.SetImageSize(96, 72);
    encoded.SetQuality(90);
    EXPECT_TRUE(encoded.IsSameVariant(thumb));

    CLiveImageDescriptor otherFile(thumb);
    otherFile.SetFileGuidText("FF");
    EXPECT_TRUE(otherFile.IsSameVariant(thumb));
    EXPECT_FALSE(otherFile.IsSameFile(thumb));

    // Constructed first and assigned afterwards, so that operator= has to carry the watermark too,
    // not just the copy constructor used above.
    CLiveImageDescriptor marked;
    marked = thumb;
    marked.SetTransformGuidText("11111111111111111111111111111111");
    CLiveImageDescriptor markedCopy;
    markedCopy = marked;
    EXPECT_FALSE(marked.IsSameVariant(thumb));
    EXPECT_FALSE(thumb.IsSameVariant(marked));
    EXPECT_TRUE(markedCopy.IsSameVariant(marked));

    CLiveImageDescriptor turned(thumb);
    turned.SetRotation(90);
    EXPECT_FALSE(turned.IsSameVariant(thumb));
    CLiveImageDescriptor bigger(thumb);
    bigger.SetRequestedSize(640, 480);
    EXPECT_FALSE(bigger.IsSameVariant(thumb));
}

TEST(LiveImageDescriptor, RotationIsStoredWithinAFullTurn)
{
    // C++ keeps the sign in a remainder: -90 % 360 is -90 and needs 360 added to give 270. For
    // -720 the remainder is 0, where adding 360 without a second remainder would store 360.
    const struct {
        int given;
        int stored;
    } cases[] = {{0, 0}, {-90, 270}, {450, 90}, {360, 0}, {-720, 0}, {359, 359}};
    for (const auto& c : cases) {
        CLiveImageDescriptor descriptor;
        descriptor.SetRotation(c.given);
        EXPECT_EQ(descriptor.GetRotation(), c.stored) << c.given;
    }
}

TEST(LiveImageObject, BytesAndReset)
{
    CLiveImageObject image;
    EXPECT_FALSE(image.HasData());
    image.SetData(JpegBytes(16), 16);
    image.SetData(JpegBytes(32), 32); // the first block is freed, not leaked
    image.SetWidth(96);
    image.SetHeight(72);
    image.SetGuidText(kKey);
    EXPECT_TRUE(image.HasData());
    EXPECT_EQ(image.GetSize(), 32u);

    // Dropping the bytes keeps the recorded size of 32, so HasData and not GetSize tells whether
    // bytes are there. Reset clears the size as well.
    image.FreeData();
    EXPECT_FALSE(image.HasData());
    EXPECT_EQ(image.GetSize(), 32u);

    image.SetData(JpegBytes(8), 8);
    image.Reset();
    EXPECT_FALSE(image.HasData());
    EXPECT_EQ(image.GetSize(), 0u);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_TRUE(image.GetGuidText().empty());
    image.SetData(nullptr, 4);
    EXPECT_FALSE(image.HasData());
}

TEST(LiveImageObject, EveryBitmapGetsASerialOfItsOwn)
{
    CLiveImageObject image;
    // Zero stands for no bitmap. The objects share one rising sequence: the first bitmap of the
    // second object gets a higher serial than the latest of the first.
    EXPECT_EQ(image.GetBitmapSerial(), 0u);
    image.SetBitmap(std::make_unique<Bitmap32>());
    const std::uint64_t first = image.GetBitmapSerial();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(image.GetBitmapSerial(), first);
    image.SetBitmap(std::make_unique<Bitmap32>()); // another picture
    EXPECT_GT(image.GetBitmapSerial(), first);
    CLiveImageObject other;
    other.SetBitmap(std::make_unique<Bitmap32>());
    EXPECT_GT(other.GetBitmapSerial(), image.GetBitmapSerial());
    image.ReleaseBitmap();
    EXPECT_EQ(image.GetBitmapSerial(), 0u);
    other.Reset();
    EXPECT_EQ(other.GetBitmapSerial(), 0u);
}

// The picture of a thumbnail normally belongs to the image cache, which keeps
// it for the whole run: the thumbnail never frees it.
TEST(LiveThumbObject, OwnsItsFileRecordButNotItsPicture)
{
    int deleted = 0;
    CLiveImageObject picture;
    picture.SetData(JpegBytes(8), 8);

    auto* thumb = new CLiveThumbObject(kKey);
    EXPECT_EQ(thumb->GetFileRecord(), nullptr);
    EXPECT_EQ(thumb->GetImage(), nullptr);
    thumb->SetRecord(&picture);
    auto* record = new CountedFileInfo(&deleted);
    thumb->SetFileRecord(record);
    EXPECT_EQ(thumb->GetFileRecord(), record);
    EXPECT_EQ(thumb->GetImage(), &picture);
    delete thumb;
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(picture.HasData());

    thumb = new CLiveThumbObject(kKey);
    thumb->SetRecord(&picture);
    thumb->SetFileRecord(new CountedFileInfo(&deleted));
    // Deletes the file record and clears both pointers; were the file record's pointer left set,
    // the destructor would delete it a second time.
    thumb->FreeRecord();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(thumb->GetFileRecord(), nullptr);
    EXPECT_EQ(thumb->GetRecord(), nullptr);
    delete thumb;
    EXPECT_EQ(deleted, 2); // freed once only
    EXPECT_TRUE(picture.HasData());
}

TEST(SearchResultObject, FreeingTheRecordDropsOnlyTheMatchDetails)
{
    int deleted = 0;
    CLiveImageObject picture;
    auto* hit = new CSearchResultObject(kKey);
    EXPECT_EQ(hit->GetResultInfo(), nullptr);
    hit->SetRecord(&picture);
    hit->SetFileRecord(new CountedFileInfo(&deleted));
    auto info = std::make_unique<SearchMatchInfo>();
    EXPECT_EQ(info->relevance, -1000.0);
    info->texts = {"beach", "sunset"};
    hit->SetMatchInfo(std::move(info));
    ASSERT_NE(hit->GetResultInfo(), nullptr);
    EXPECT_EQ(hit->GetResultInfo()->texts.size(), 2u);

    // Unlike a plain thumbnail, whose FreeRecord deletes the file record, a hit gives up just its
    // match details here. The file record lasts until the hit itself is deleted, which takes the
    // count from 0 to 1.
    hit->FreeRecord();
    EXPECT_EQ(hit->GetResultInfo(), nullptr);
    EXPECT_NE(hit->GetFileRecord(), nullptr);
    EXPECT_EQ(hit->GetImage(), &picture);
    EXPECT_EQ(deleted, 0);
    delete hit;
    EXPECT_EQ(deleted, 1);
}
