/*
 * Tests what a contact receives when it asks the transfer manager for a picture. The fixture
 * writes a JPEG, registers two watermarks and ties each to an album; Request describes what the
 * contact asks, Upload reads the bytes it would get, and Decoded renders the same file directly,
 * so that the two can be compared byte for byte. Thumbnails are also asked for after the file is
 * gone. The last two tests run FuzzPeerImage over its corpus and over hostile pictures.
 */
#include "core/runtime/CurrentInstance.h"
#include "core/text/Guid.h"
#include "fuzz/bodies/PeerImageFuzzBody.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/watermarks/AlbumTransformationGuid.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/JpegDecoder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FakeWatermarkHost.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"
#include "tests/support/QuietTransferHost.h"
#include "tests/support/TextWatermark.h"
#include "transfers/TransferManager.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace tulk::test;
namespace fs = std::filesystem;

namespace {

const std::string kNoWatermark(32, '0');
const std::string kFileGuid = "F11E0000000000000000000000000001";
const std::string kPeer = "B0B00000000000000000000000000002";
const std::string kFirstMark = "0123456789ABCDEF0123456789ABCDE1";
const std::string kSecondMark = "0123456789ABCDEF0123456789ABCDE2";

// Watermark text needs the GUI application; the offscreen platform serves tests.
void EnsureGuiApp()
{
    // QGuiApplication needs argc and argv to stay valid as long as it lives, so they are static
    // too. It is made on the first call and reused by later tests, as a process may hold only one.
    static int argc = 1;
    static char name[] = "transfers_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
}

// An 800 x 600 picture of the owner, two albums holding it whose watermarks
// draw different texts, and the transfer manager that serves it.
class PeerPictureUploadTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        EnsureGuiApp();
        DispatchFixture::SetUp();
        m_cache = fs::path(MainPath()).parent_path() / "wmCache";
        fs::create_directories(m_cache);
        WatermarkCache::Instance().SetFolder(m_cache.string());
        ASSERT_EQ(GetWatermarkManager().Load(), 1);
        ASSERT_EQ(GetWatermarkManager().Add(TextWatermark(kFirstMark, "First")), 1);
        ASSERT_EQ(GetWatermarkManager().Add(TextWatermark(kSecondMark, "Second")), 1);
        // An album gets the same mark in all three places, so a test can expect one watermark per
        // album.
        m_watermarks.AddAlbum("FIRST", kFirstMark, kFirstMark, kFirstMark);
        m_watermarks.AddAlbum("SECOND", kSecondMark, kSecondMark, kSecondMark);

        Bitmap32 pixels;
        ASSERT_TRUE(pixels.Create(800, 600));
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                std::uint8_t* const p = pixels.Pixel(x, y);
                // The divisors keep each channel within a byte over the whole picture: at most 799
                // / 4 = 199, 599 / 3 = 199 and 1398 / 6 = 233.
                p[0] = static_cast<std::uint8_t>(x / 4);
                p[1] = static_cast<std::uint8_t>(y / 3);
                p[2] = static_cast<std::uint8_t>((x + y) / 6);
                p[3] = 255;
            }
        std::size_t length = 0;
        const MallocBytes jpeg = CLiveImageEncoder().EncodeJpeg(pixels, length, 90);
        ASSERT_TRUE(jpeg);
        m_picture = fs::path(MainPath()).parent_path() / "picture.jpg";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test reads it.
        std::ofstream(m_picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.get()), static_cast<std::streamsize>(length));
    }
    void TearDown() override
    {
        // The watermark cache is a shared instance that outlives the fixture, so this test's
        // folder is taken from it before the base class tears down.
        WatermarkCache::Instance().SetFolder("");
        DispatchFixture::TearDown();
    }

    UploadRequest Request(int width, int height, const std::string& transformation, bool firstVisible,
                          bool secondVisible) const
    {
        UploadRequest request;
        request.fileGuid = kFileGuid;
        request.peerGuid = kPeer;
        request.path = m_picture.string();
        request.fileDate = "2026-01-02 03:04:05";
        request.isPicture = true;
        // Stated here rather than read from the file, so it has to match the picture SetUp writes.
        request.pictureSize[0] = 800;
        request.pictureSize[1] = 600;
        request.requested[0] = width;
        request.requested[1] = height;
        request.transformation = transformation;
        // The order matters: when the transformation names no album the contact sees, the first
        // visible entry decides the watermark.
        request.albums = {{"FIRST", firstVisible}, {"SECOND", secondVisible}};
        return request;
    }

    // The bytes the peer reads; empty when the upload was refused.
    std::string Upload(const UploadRequest& request, int actual[2])
    {
        const RefPtr<CLiveDataSource> source = m_transfers.OpenUploadSource(request, actual);
        if (!source)
            return {};
        std::string bytes(static_cast<std::size_t>(source->GetSize()), '\0');
        // One read must deliver everything GetSize announced. EXPECT is used because a fatal
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(source->Read(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
        return bytes;
    }

    // The expected bytes, rendered from the picture file without the transfer manager; the file
    // must therefore still exist when this is called.
    std::string Decoded(const std::string& watermark, int width, int height) const
    {
        const std::unique_ptr<CLiveImageObject> image =
            CLiveImageDecoder().DecodeToJpeg(m_picture.string(), watermark, width, height, 24, 70, 0, 0);
        if (!image || !image->HasData())
            return {};
        // The length is passed along because JPEG data can contain zero bytes.
        return {static_cast<const char*>(image->GetData()), image->GetSize()};
    }

    FakeWatermarkHost m_watermarks;
    // Members are destroyed in reverse order, so the scope ends before the host it refers to, and
    // the transfer manager below goes before its own host.
    CurrentInstance<IWatermarkAlbumHost>::Scope m_scope{m_watermarks};
    tulk::test::QuietTransferHost m_host{false};
    CTransferManager m_transfers{m_host};
    fs::path m_cache;
    fs::path m_picture;
};

} // namespace

// The owner renders what a contact asks at the size asked, never larger, and
// burns in the watermark of the album it decides on: the one the request
// names when the contact sees it, else the first the contact sees.
TEST_F(PeerPictureUploadTest, PicturesAreRenderedAtTheSizeWithTheOwnersWatermark)
{
    // Without these two checks the byte comparisons below could pass whichever watermark was burnt
    // in.
    ASSERT_NE(Decoded(kFirstMark, 640, 480), Decoded(kNoWatermark, 640, 480)) << "the watermark is drawn";
    ASSERT_NE(Decoded(kFirstMark, 640, 480), Decoded(kSecondMark, 640, 480));
    const std::string second = AlbumWatermarkSignature("SECOND");
    struct Case {
        const char* what;
        int width, height;
        std::string transformation;
        bool firstVisible, secondVisible;
        std::string watermark;
        int actualWidth, actualHeight;
        int kind;
    };
    // The sizes follow from fitting 800 x 600 into the box with its proportions kept: 320 x 320
    // scales by 0.4 to 320 x 240, and 96 x 96 by 0.12 to 96 x 72. The thumbnail expects no
    // watermark although its request names a visible album.
    const Case cases[] = {
        {"named and visible", 640, 480, second, true, true, kSecondMark, 640, 480, TransferPicture},
        {"named, not visible", 640, 480, second, true, false, kFirstMark, 640, 480, TransferPicture},
        {"zeros", 640, 480, kNoWatermark, false, true, kSecondMark, 640, 480, TransferPicture},
        {"unknown signature", 320, 320, "ffffffffffffffffffffffffffffffff", true, true, kFirstMark, 320, 240,
         TransferPicture},
        {"larger than the picture", 100000, 100000, second, true, true, kSecondMark, 800, 600, TransferPicture},
        {"thumbnail", 96, 96, second, true, true, kNoWatermark, 96, 72, TransferThumbnail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int actual[2] = {};
        const std::string sent =
            Upload(Request(c.width, c.height, c.transformation, c.firstVisible, c.secondVisible), actual);
        ASSERT_FALSE(sent.empty());
        int width = 0;
        int height = 0;
        // The size is read from the sent bytes and, further down, also from what the manager
        // reported, so the two cannot drift apart unnoticed.
        ASSERT_TRUE(ReadJpegFrameSize(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size(), width, height));
        EXPECT_EQ(width, c.actualWidth);
        EXPECT_EQ(height, c.actualHeight);
        EXPECT_EQ(actual[0], c.actualWidth);
        EXPECT_EQ(actual[1], c.actualHeight);
        // The box is cut to the picture first, so 100000 x 100000 is compared with a rendering at
        // 800 x 600. Comparing inside EXPECT_TRUE keeps whole JPEGs out of the failure message.
        EXPECT_TRUE(sent == Decoded(c.watermark, std::min(c.width, 800), std::min(c.height, 600)));
        std::set<std::string> ids;
        m_transfers.CollectUploadIds(ids, c.kind);
        EXPECT_FALSE(ids.empty());
    }

    int actual[2] = {};
    EXPECT_TRUE(Upload(Request(640, 480, second, false, false), actual).empty()) << "sees no album of it";
}

// A thumbnail rendered once is stored and served from there, also once the
// file is gone; a picture at another size needs the file.
TEST_F(PeerPictureUploadTest, ThumbnailsAreStoredAndServedWithoutTheFile)
{
    int actual[2] = {};
    const std::string first = Upload(Request(96, 96, kNoWatermark, true, false), actual);
    ASSERT_FALSE(first.empty());
    // From here on only the stored thumbnail can answer; remove returns true only if the file was
    // there.
    ASSERT_TRUE(fs::remove(m_picture));
    // The first request named no album and this one names FIRST, yet the bytes must be equal,
    // since thumbnails carry no watermark.
    EXPECT_TRUE(Upload(Request(96, 96, AlbumWatermarkSignature("FIRST"), true, false), actual) == first);
    EXPECT_EQ(actual[0], 96);
    EXPECT_EQ(actual[1], 72);
    UploadRequest nowhere = Request(96, 96, kNoWatermark, true, false);
    nowhere.path.clear(); // the database no longer knows where it was
    EXPECT_TRUE(Upload(nowhere, actual) == first);
    // Same file and same visible album, but 640 x 480 is no thumbnail and has to be rendered, so
    // the upload is refused.
    EXPECT_TRUE(Upload(Request(640, 480, kNoWatermark, true, false), actual).empty());
}

// The fuzzer of pictures served to contacts: its seeds pass its check in
// the normal test run.
TEST(PeerImageFuzzCorpus, EveryInputPassesTheCheck)
{
    ExpectFuzzCorpusPasses(BuildPath("FUZZ_CORPUS"), "peer_image", &FuzzPeerImage);
}

// Every hostile picture served to a contact at a screen's size and at the
// largest, each in a process of its own within the budget.
TEST(HostileFiles, StayWithinTheBudgetServedToContacts)
{
    // The byte in each entry is the leading one FuzzPeerImage takes its size from: 0x01 picks 640
    // x 480 and 0x03 picks 8000 x 8000.
    ExpectHostileFilesWithinBudget({HostileRoad{"served 640 x 480", "\x01", kHostilePictures, &FuzzPeerImage},
                                    HostileRoad{"served largest", "\x03", kHostilePictures, &FuzzPeerImage}});
}
