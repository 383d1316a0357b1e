/*
 * Tests how a picture reaches the viewer: from the media cache, from a file of this member or from
 * its owner through the transfer manager. Each test asks GetDisplayImageForFile for a picture,
 * takes the reports from a ReportRecorder and compares their codes, sizes and rows, then often
 * looks into the caches for what was stored. Retrievals can run on threads of their own, so they
 * have to end before the recorder, clock or transfer manager they use goes. The last two tests
 * feed stored inputs and hostile pictures to FuzzImageRetrieval.
 */
#include "core/live/ArgList.h"
#include "core/live/ArgListQueue.h"
#include "core/live/LiveDataSink.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "fuzz/bodies/ImageRetrievalFuzzBody.h"
#include "imaging/LiveImageCache.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/QuietTransferHost.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/account/search/SearchProfile.h"
#include "tests/ui/account/viewers/ReportRecorder.h"
#include "transfers/TransferManager.h"
#include "ui/account/viewers/ImageRetrieval.h"
#include "ui/account/viewers/ImageRetrievalReport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

// Given to the records, the requests and the cache calls alike, so that what a retrieval stores is
// looked up under the same date.
constexpr const char* kDate = "20261201 10:00:00";
// Passed as the transformation of a plain picture. The media cache takes it too, so a lookup has
// to name the transformation the picture was stored with.
constexpr const char* kNoWatermark = "00000000000000000000000000000000";
constexpr const char* kOwner = "A0000000000000000000000000000001";

// 1, a 2 for every 64 rows of the height, 3, 5.
std::vector<int> ProgressiveCodes(int height)
{
    // A height of 480 gives 1, seven 2s, 3 and 5, ten codes in all: the division rounds down, so
    // the last 32 rows get no 2 of their own. Here 1 is the start, 2 progress, 4 an error and 5
    // the finished picture.
    std::vector<int> codes{1};
    codes.insert(codes.end(), static_cast<std::size_t>(height / 64), 2);
    codes.push_back(3);
    codes.push_back(5);
    return codes;
}

class ImageRetrievalTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so a retrieval still at work can report into
    // m_reports and read m_profile until it ends. Only then is the clock put back, as a running
    // retrieval may be waiting on it.
    void TearDown() override
    {
        (void)WaitForImageRetrieval();
        SetImageRetrievalClock(nullptr);
    }

    // A picture file of this member and its record.
    std::unique_ptr<CT_FileInfo> LocalPicture(const std::string& name, int width, int height, const std::string& bytes = {})
    {
        const std::filesystem::path path = m_profile.Folder() / name;
        // With bytes given, width and height are not used, which lets a test write a cut or forged
        // picture; without them a whole pattern JPEG of that size is written.
        if (bytes.empty()) {
            WritePatternJpeg(path, 3, width, height);
        } else {
            std::ofstream file(path, std::ios::binary);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        return Record(m_profile.AddFile("", name, "0001", 0, kDate, path));
    }

    // A contact's picture, known by its record alone.
    static std::unique_ptr<CT_FileInfo> RemotePicture(const std::string& guid)
    {
        auto file = std::make_unique<CT_FileInfo>();
        file->FileGUID.SetValue(guid);
        // The same owner that RemoteRetrievalTest::Answer names when it opens the pipe.
        file->OwnerClientGUID.SetValue(kOwner);
        file->Name.SetValue("photo.jpg");
        file->Date.SetValue(kDate);
        file->ContentTypeFlag.SetValue("0001");
        return file;
    }

    static std::unique_ptr<CT_FileInfo> Record(const std::string& guid)
    {
        auto record = std::make_unique<CT_FileInfo>();
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(DB_GetFileInfo(guid, record.get()));
        return record;
    }

    // Looks only under kDate and kNoWatermark, so a picture stored with another transformation
    // needs a lookup of its own. An entry of length 0 counts as missing.
    static bool InMediaCache(const std::string& guid, int width, int height, int rotation)
    {
        std::int64_t length = 0;
        char* data = nullptr;
        const bool found = MediaFileCache_GetImage(guid, kDate, width, height, rotation, kNoWatermark, &length, &data);
        // The cache hands out a buffer the caller must free; on a miss data is still null, which
        // free accepts.
        std::free(data);
        return found && length > 0;
    }

    SearchProfile m_profile;
    ReportRecorder m_reports;
};

TEST_F(ImageRetrievalTest, MediaCacheHitIsReportedOnTheCallersThreadWithoutAThread)
{
    const std::string jpeg = PatternJpegBytes(1, 200, 150);
    const std::string guid = "B0000000000000000000000000000001";
    // The entry is stored under the box asked for, 400 by 300, though the picture in it is 200 by
    // 150. The request below has to name the box, while its reports tell the picture's own size.
    ASSERT_TRUE(MediaFileCache_AddImage(guid, kDate, static_cast<std::int64_t>(jpeg.size()), jpeg.data(), 400, 300, 0,
                                        kNoWatermark, true));
    // A contact's file with no transfer manager: only the cache can answer.
    ASSERT_TRUE(GetDisplayImageForFile(*RemotePicture(guid), kNoWatermark, 400, 300, 0, kDate, m_reports.Event(), true));
    // Counted straight after the call, without any waiting: all three reports have to be there by
    // the time it returns.
    ASSERT_EQ(m_reports.Pending(), 3U);
    // The single progress report covers all 150 rows at once, and the finished picture is the very
    // object that the start announced.
    const auto reports = m_reports.TakeUntilEnd(kWaitMs);
    EXPECT_EQ(Codes(reports), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(reports[0].width, 200);
    EXPECT_EQ(reports[0].height, 150);
    EXPECT_EQ(reports[1].rows, 150);
    EXPECT_EQ(reports[2].fileGuid, guid);
    EXPECT_EQ(reports[2].picture, reports[0].picture);
}

// A cached picture larger than 1024 x 768 is decoded on a thread of its own:
// the rows come every 64 and nothing is cached again; a contact's picture
// asked for turned is turned from the unturned copy and shown once whole.
TEST_F(ImageRetrievalTest, LargeMediaCacheHitIsDecodedOnAThreadOfItsOwn)
{
    const std::string jpeg = PatternJpegBytes(7, 1280, 960);
    const struct {
        const char* guid;
        int rotation;
        std::vector<int> codes;
        int width;
        int height;
    } cases[] = {{"B0000000000000000000000000000011", 0, ProgressiveCodes(960), 1280, 960},
                 {"B0000000000000000000000000000012", 90, {1, 2, 5}, 960, 1280}};
    // Both entries are stored unturned. The case turned by 90 asks for the same box but gets 960
    // by 1280, and a single 2 in place of the fifteen that 960 rows give unturned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        ASSERT_TRUE(MediaFileCache_AddImage(c.guid, kDate, static_cast<std::int64_t>(jpeg.size()), jpeg.data(), 1280,
                                            960, 0, kNoWatermark, true));
        ReportRecorder reports;
        ASSERT_TRUE(GetDisplayImageForFile(*RemotePicture(c.guid), kNoWatermark, 1280, 960, c.rotation, kDate,
                                           reports.Event(), true));
        const auto taken = reports.TakeUntilEnd(kWaitMs);
        ASSERT_EQ(Codes(taken), c.codes);
        EXPECT_EQ(taken[0].width, c.width);
        EXPECT_EQ(taken[0].height, c.height);
        EXPECT_EQ(taken.back().picture, taken[0].picture);
        // The cache is read only once the thread has ended, or a late store could slip past the
        // comparison below. The wait also keeps this round's recorder alive for as long as the
        // thread may report to it.
        ASSERT_TRUE(WaitForImageRetrieval());
        // The decode stored nothing over the cached bytes.
        std::int64_t length = 0;
        char* data = nullptr;
        ASSERT_TRUE(MediaFileCache_GetImage(c.guid, kDate, 1280, 960, 0, kNoWatermark, &length, &data));
        const std::unique_ptr<char, decltype(&std::free)> stored(data, &std::free);
        // Compared byte for byte, because a picture encoded anew and stored under the same key
        // would still be found and would differ only in its bytes.
        EXPECT_EQ(std::string(data, static_cast<std::size_t>(length)), jpeg);
    }
}

TEST_F(ImageRetrievalTest, LocalJpegAtFullSizeIsReportedEverySixtyFourRows)
{
    const auto file = LocalPicture("wide.jpg", 640, 480);
    const std::string guid = file->FileGUID.GetValue();
    ASSERT_TRUE(GetDisplayImageForFile(*file, kNoWatermark, 640, 480, 0, kDate, m_reports.Event(), true));
    const auto reports = m_reports.TakeUntilEnd(kWaitMs);
    ASSERT_EQ(Codes(reports), ProgressiveCodes(480));
    // Of the ten reports, indices 1 to 7 are progress: report 1 has 64 rows and report 7 has 448.
    // The bound i + 2 leaves out the closing 3 and 5.
    for (std::size_t i = 1; i + 2 < reports.size(); ++i)
        EXPECT_EQ(reports[i].rows, static_cast<int>(i) * 64);
    // The rows the view read as final are the final picture's.
    const Bitmap32& final = *reports.back().picture;
    // Adds one sum for each progress report, over the first 64, 128 and so on up to 448 rows of
    // the finished picture. A row that changed after it was reported as final would make the
    // recorder's total differ.
    EXPECT_EQ(m_reports.paintedSum, [&] {
        std::uint64_t sum = 0;
        for (int rows = 64; rows <= 448; rows += 64)
            sum += ReportRecorder::SumRows(final, rows);
        return sum;
    }());
    // Read right after the last report, without waiting for the thread, so the picture has to be
    // stored before the finished report goes out.
    EXPECT_TRUE(InMediaCache(guid, 640, 480, 0));
}

TEST_F(ImageRetrievalTest, RotatedOrWatermarkedLocalJpegIsDecodedWhole)
{
    struct Case {
        int rotation;
        const char* transformation;
        int width;
        int height;
    };
    // Turning by 90 or 270 degrees swaps the sides, 400 by 300 becoming 300 by 400; another
    // transformation alone keeps them. Each case asks for row reports with the last argument and
    // still gets no 2.
    const Case cases[] = {
        {90, kNoWatermark, 300, 400},
        {270, kNoWatermark, 300, 400},
        {0, "C0000000000000000000000000000001", 400, 300},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        // The index gives each case a file and record of its own, so no case can be answered from
        // what an earlier one cached.
        const auto file = LocalPicture("turn" + std::to_string(index++) + ".jpg", 400, 300);
        ReportRecorder reports;
        ASSERT_TRUE(GetDisplayImageForFile(*file, c.transformation, 400, 300, c.rotation, kDate, reports.Event(), true));
        const auto taken = reports.TakeUntilEnd(kWaitMs);
        ASSERT_EQ(Codes(taken), (std::vector<int>{1, 3, 5}));
        EXPECT_EQ(taken[0].width, c.width);
        EXPECT_EQ(taken[0].height, c.height);
        std::int64_t length = 0;
        char* data = nullptr;
        // The turned or marked result is stored under its own rotation and transformation, which
        // InMediaCache could not ask for, as it fixes the transformation.
        EXPECT_TRUE(MediaFileCache_GetImage(file->FileGUID.GetValue(), kDate, 400, 300, c.rotation, c.transformation,
                                            &length, &data));
        std::free(data);
    }
}

TEST_F(ImageRetrievalTest, NinetySixSquareGoesToTheImageCacheAndLargerToTheMediaCache)
{
    struct Case {
        int width;
        int height;
        bool imageCache;
    };
    // The two sides of the limit: 96 by 96 is still a thumbnail, and one more pixel of width moves
    // the picture to the other cache.
    for (const Case c : {Case{96, 96, true}, Case{97, 96, false}}) {
        SCOPED_TRACE(c.width);
        const auto file = LocalPicture("size" + std::to_string(c.width) + ".jpg", 300, 200);
        const std::string guid = file->FileGUID.GetValue();
        ReportRecorder reports;
        // The last argument is false here, and the reports go from the start to 3 and 5 with no
        // rows between.
        ASSERT_TRUE(GetDisplayImageForFile(*file, kNoWatermark, c.width, c.height, 0, kDate, reports.Event(), false));
        ASSERT_EQ(Codes(reports.TakeUntilEnd(kWaitMs)), (std::vector<int>{1, 3, 5}));
        CLiveImageDescriptor descriptor;
        descriptor.SetFileGuidText(guid);
        // The image cache is asked by the box requested, not by the size the 300 by 200 picture
        // gets inside it.
        descriptor.SetRequestedSize(c.width, c.height);
        auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
        ASSERT_NE(cache, nullptr);
        // Both caches are checked in each case, so a picture stored in both, or in neither, fails
        // too.
        EXPECT_EQ(cache->Lookup(descriptor) != nullptr, c.imageCache);
        EXPECT_EQ(InMediaCache(guid, c.width, c.height, 0), !c.imageCache);
    }
}

TEST_F(ImageRetrievalTest, DecodeFailingAfterStartReportsErrorAndCachesNothing)
{
    const std::string whole = PatternJpegBytes(2, 320, 256);
    // Half the file keeps the header, so the size is known and the start is reported before the
    // data runs out.
    const auto file = LocalPicture("cut.jpg", 320, 256, whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(GetDisplayImageForFile(*file, kNoWatermark, 320, 256, 0, kDate, m_reports.Event(), true));
    const std::vector<int> codes = Codes(m_reports.TakeUntilEnd(kWaitMs));
    // How many rows half the data yields is left open: only the start, the closing error and the
    // absence of a finished report are fixed.
    ASSERT_GE(codes.size(), 2U);
    EXPECT_EQ(codes.front(), 1);
    EXPECT_EQ(codes.back(), 4);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 5), 0);
    EXPECT_FALSE(InMediaCache(file->FileGUID.GetValue(), 320, 256, 0));
}

// The header of an 8192 by 8192 picture (a 256 MiB bitmap) and nothing of
// its data: refused from the header, before a picture is made for it.
TEST_F(ImageRetrievalTest, AHeaderWithoutItsDataIsRefusedBeforeAPictureStarts)
{
    std::string jpeg = PatternJpegBytes(1, 64, 64);
    const std::size_t frame = jpeg.find("\xFF\xC0");
    const std::size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(frame, std::string::npos);
    ASSERT_NE(scan, std::string::npos);
    // The frame marker takes two bytes, its length two and the precision one, so height and width
    // start at offset 5, high byte first: 0x2000 is 8192. The explicit length 4 is needed because
    // the text holds zero bytes, at the first of which a plain literal would end.
    jpeg.replace(frame + 5, 4, std::string("\x20\x00\x20\x00", 4)); // height, width
    // The scan header's length is stored high byte first and counts its own two bytes, but not the
    // marker. With a length of 12, the resize below keeps 14 bytes from the marker on and drops
    // all picture data.
    const std::size_t scanHeader = std::size_t{static_cast<std::uint8_t>(jpeg[scan + 2])} << 8U | static_cast<std::uint8_t>(jpeg[scan + 3]);
    jpeg.resize(scan + 2 + scanHeader);
    jpeg += "\xFF\xD9";
    const auto file = LocalPicture("header.jpg", 0, 0, jpeg);
    std::vector<int> codes;
    // The measured span includes the wait for the last report, so what the retrieval's thread
    // allocates counts as well. A failed ASSERT leaves only the lambda; codes then stays empty and
    // the check after it fails.
    const std::uint64_t cost = PeakMemoryGrowth([&] {
        ASSERT_TRUE(GetDisplayImageForFile(*file, kNoWatermark, 8192, 8192, 0, kDate, m_reports.Event(), true));
        codes = Codes(m_reports.TakeUntilEnd(kWaitMs));
    });
    // The error stands alone: no start came before it.
    EXPECT_EQ(codes, std::vector<int>{4});
    // 32 MiB, an eighth of what the full bitmap would take.
    EXPECT_LT(cost, std::uint64_t{32} << 20);
}

TEST_F(ImageRetrievalTest, NothingStartsForAFileThatCannotBeRead)
{
    const auto file = LocalPicture("gone.jpg", 100, 100);
    // The record stays in the database, so the retrieval still knows the path and finds out only
    // when it goes to the file.
    std::filesystem::remove(m_profile.Folder() / "gone.jpg");
    EXPECT_FALSE(GetDisplayImageForFile(*file, kNoWatermark, 640, 480, 0, kDate, m_reports.Event(), true));
    // A contact's file while no transfer manager runs.
    EXPECT_FALSE(GetDisplayImageForFile(*RemotePicture("B0000000000000000000000000000009"), kNoWatermark, 640, 480, 0,
                                        kDate, m_reports.Event(), true));
    // A refusal is told by the return value alone; the view gets no error report for it.
    EXPECT_EQ(m_reports.Pending(), 0U);
}

// A contact's pictures, pulled through a transfer manager whose answers the
// test plays as the owner's side would.
class RemoteRetrievalTest : public ImageRetrievalTest {
protected:
    void SetUp() override { m_transfers.StartThread(); }
    void TearDown() override
    {
        // The base class waits for the retrievals first, while the transfer manager still runs to
        // serve or end their pulls; stopping its thread comes last.
        ImageRetrievalTest::TearDown();
        m_transfers.StopThread();
    }

    // The pipe of the pull waiting for the file, announced with the size.
    RefPtr<CLiveDataSink> Answer(const std::string& guid, std::int64_t size)
    {
        std::string key;
        // The retrieval asks for its download on its own time, so the search is repeated until it
        // shows up. It fills in key, which goes back as the answer's token to tie the pipe to this
        // pull.
        EXPECT_TRUE(WaitFor([&] { return m_transfers.FindDownload(guid, TransferPicture, key); }));
        DownloadRecord answer;
        answer.FileGUID = guid;
        answer.Size = size;
        answer.Status = "0000";
        answer.Token = key;
        answer.TransformationGUID = kNoWatermark;
        return m_transfers.OpenDownloadSink(answer, kOwner);
    }

    static void Send(CLiveDataSink& sink, const std::string& bytes, std::size_t from, std::size_t to)
    {
        // Sends the bytes from from up to, but not including, to, in blocks of at most 4096: 10000
        // bytes go as 4096, 4096 and 1808. The pipe has to take each block whole.
        for (std::size_t at = from; at < to; at += 4096) {
            const int n = static_cast<int>(std::min<std::size_t>(4096, to - at));
            ASSERT_EQ(sink.Write(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), n), n);
        }
    }

    // The order matters: the manager is built on the host, and the scope makes that manager the
    // current one. They go in reverse, so the manager stops being current before it is destroyed.
    QuietTransferHost m_host;
    CTransferManager m_transfers{m_host};
    CurrentInstance<ITransferManager>::Scope m_current{m_transfers};
};

TEST_F(RemoteRetrievalTest, RowsArePaintedWhileThePictureArrivesAndTheSecondViewIsACacheHit)
{
    const std::string guid = "B0000000000000000000000000000002";
    const std::string jpeg = PatternJpegBytes(4, 640, 480);
    ASSERT_TRUE(GetDisplayImageForFile(*RemotePicture(guid), kNoWatermark, 640, 480, 0, kDate, m_reports.Event(), true));
    const RefPtr<CLiveDataSink> sink = Answer(guid, static_cast<std::int64_t>(jpeg.size()));
    ASSERT_TRUE(sink);
    Send(*sink, jpeg, 0, jpeg.size() / 2);
    // Half the bytes give rows before the rest is sent.
    std::vector<ImageRetrievalReport> reports(2);
    // Only half the picture has been sent at this point, so a retrieval that waited for all of it
    // before decoding would let these two waits run out.
    ASSERT_TRUE(m_reports.Take(reports[0], kWaitMs));
    ASSERT_TRUE(m_reports.Take(reports[1], kWaitMs));
    EXPECT_EQ(Codes(reports), (std::vector<int>{1, 2}));
    Send(*sink, jpeg, jpeg.size() / 2, jpeg.size());
    for (const ImageRetrievalReport& report : m_reports.TakeUntilEnd(kWaitMs))
        reports.push_back(report);
    // Taken together, the reports from before and after the second half form one unbroken series,
    // as for a local file.
    EXPECT_EQ(Codes(reports), ProgressiveCodes(480));
    ASSERT_TRUE(WaitForImageRetrieval());

    ReportRecorder again;
    ASSERT_TRUE(GetDisplayImageForFile(*RemotePicture(guid), kNoWatermark, 640, 480, 0, kDate, again.Event(), true));
    // Nobody answers a pull this time, and all three reports are there when the call returns.
    EXPECT_EQ(again.Pending(), 3U);
    EXPECT_EQ(Codes(again.TakeUntilEnd(kWaitMs)), (std::vector<int>{1, 2, 5}));
}

TEST_F(RemoteRetrievalTest, OwnerThatNeverAnswersEndsWithAnErrorAfterSixtySeconds)
{
    // Declared before the scope and so destroyed after it. The fixture's TearDown would come too
    // late, as this clock is gone by then.
    FakeClock clock;
    // The pull's thread ends before the clock goes.
    struct ClockScope {
        explicit ClockScope(Clock& clock) { SetImageRetrievalClock(&clock); }
        ~ClockScope()
        {
            (void)WaitForImageRetrieval();
            SetImageRetrievalClock(nullptr);
        }
    } scope(clock);
    ASSERT_TRUE(GetDisplayImageForFile(*RemotePicture("B0000000000000000000000000000003"), kNoWatermark, 640, 480, 0,
                                       kDate, m_reports.Event(), true));
    // Time may move only once the pull waits on the clock; a wait begun after the advance would
    // count its sixty seconds from the later time.
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.Advance(std::chrono::seconds(59));
    ImageRetrievalReport report;
    // At 59 seconds nothing may have come; the short wait gives an error sent too early the chance
    // to show. The next second makes it 60.
    EXPECT_FALSE(m_reports.Take(report, 50));
    clock.Advance(std::chrono::seconds(1));
    EXPECT_EQ(Codes(m_reports.TakeUntilEnd(kWaitMs)), (std::vector<int>{4}));
}

TEST_F(RemoteRetrievalTest, HeaderLargerThanTwiceTheBoxIsRefusedBeforeAnythingIsAllocated)
{
    // Beyond the pixel cap, and within it but more than twice 1024 x 768.
    const int sides[][2] = {{60000, 60000}, {4000, 3000}};
    int index = 0;
    for (const auto& side : sides) {
        SCOPED_TRACE(side[0]);
        // Each size gets a GUID of its own, so the second pull is not mixed up with the first.
        const std::string guid = "B000000000000000000000000000004" + std::to_string(index++);
        std::string jpeg = PatternJpegBytes(5, 64, 48);
        // The frame header's height and width.
        const std::size_t frame = jpeg.find("\xFF\xC0", 2);
        ASSERT_NE(frame, std::string::npos);
        // Each side is written high byte first, height before width: a width of 4000 is 0x0FA0 and
        // becomes 0x0F and 0xA0. Twice the box is 2048 by 1536, which 4000 by 3000 exceeds on both
        // sides.
        jpeg[frame + 5] = static_cast<char>(side[1] >> 8);
        jpeg[frame + 6] = static_cast<char>(side[1] & 0xFF);
        jpeg[frame + 7] = static_cast<char>(side[0] >> 8);
        jpeg[frame + 8] = static_cast<char>(side[0] & 0xFF);
        ReportRecorder reports;
        ASSERT_TRUE(
            GetDisplayImageForFile(*RemotePicture(guid), kNoWatermark, 1024, 768, 0, kDate, reports.Event(), true));
        const RefPtr<CLiveDataSink> sink = Answer(guid, static_cast<std::int64_t>(jpeg.size()));
        ASSERT_TRUE(sink);
        Send(*sink, jpeg, 0, jpeg.size());
        EXPECT_EQ(Codes(reports.TakeUntilEnd(kWaitMs)), (std::vector<int>{4}));
        // The transfer is given up.
        std::string key;
        // Polled, since the error may be reported before the download is dropped.
        EXPECT_TRUE(WaitFor([&] { return !m_transfers.FindDownload(guid, TransferPicture, key); }));
        ASSERT_TRUE(WaitForImageRetrieval());
    }
}

TEST_F(RemoteRetrievalTest, RotatedViewPullsTheUnrotatedPictureThenShowsItTurned)
{
    const std::string guid = "B0000000000000000000000000000005";
    const std::string jpeg = PatternJpegBytes(6, 640, 480);
    // The call returns before the owner answers: the view's thread never
    // waits for the pull.
    ASSERT_TRUE(
        GetDisplayImageForFile(*RemotePicture(guid), kNoWatermark, 640, 480, 90, kDate, m_reports.Event(), true));
    const RefPtr<CLiveDataSink> sink = Answer(guid, static_cast<std::int64_t>(jpeg.size()));
    ASSERT_TRUE(sink);
    Send(*sink, jpeg, 0, jpeg.size());
    std::vector<int> expected = ProgressiveCodes(480);
    // Two series in a row: the unturned picture as it arrives, ten codes ending in 5, then the
    // turned one. TakeUntilEnd stops at the first 5, which is why it is called twice.
    expected.insert(expected.end(), {1, 2, 5});
    std::vector<ImageRetrievalReport> reports = m_reports.TakeUntilEnd(kWaitMs);
    for (const ImageRetrievalReport& report : m_reports.TakeUntilEnd(kWaitMs))
        reports.push_back(report);
    ASSERT_EQ(Codes(reports), expected);
    // The third report from the end starts the second series; its sides are swapped, 480 by 640.
    EXPECT_EQ(reports[reports.size() - 3].width, 480);
    EXPECT_EQ(reports[reports.size() - 3].height, 640);
    EXPECT_TRUE(InMediaCache(guid, 640, 480, 0));
    ASSERT_TRUE(WaitForImageRetrieval());

    ReportRecorder again;
    ASSERT_TRUE(GetDisplayImageForFile(*RemotePicture(guid), kNoWatermark, 640, 480, 90, kDate, again.Event(), true));
    // No pull is answered here, so the turned view has to come from the unturned copy stored by
    // the first one.
    EXPECT_EQ(Codes(again.TakeUntilEnd(kWaitMs)), (std::vector<int>{1, 2, 5}));
}

TEST_F(ImageRetrievalTest, ViewerBitmapIsDecodedIntoTheBoxAndCachedUnderItsSize)
{
    const auto file = LocalPicture("big.jpg", 800, 600);
    const std::string guid = file->FileGUID.GetValue();
    std::string date;
    std::unique_ptr<Bitmap32> bitmap;
    ASSERT_TRUE(GetViewerBitmap(guid, kNoWatermark, 640, 480, 0, date, bitmap));
    // The date is handed back by the call; it is the one the record was added with.
    EXPECT_EQ(date, kDate);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 640);
    EXPECT_EQ(bitmap->Height(), 480);
    EXPECT_TRUE(InMediaCache(guid, 640, 480, 0));
    // The cache answers once the file is gone.
    std::filesystem::remove(m_profile.Folder() / "big.jpg");
    ASSERT_TRUE(GetViewerBitmap(guid, kNoWatermark, 640, 480, 0, date, bitmap));
    // The bitmap still holds the picture of the call before, so the next check shows that a
    // failing call clears it.
    EXPECT_FALSE(GetViewerBitmap("", kNoWatermark, 640, 480, 0, date, bitmap));
    EXPECT_FALSE(bitmap);
}

} // namespace

// The viewer's retrieval fuzzer's seeds, the hostile pictures among them,
// pass its check in the normal test run.
TEST(ImageRetrievalFuzzCorpus, EveryInputPassesTheCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "image_retrieval", &FuzzImageRetrieval);
}

// Every hostile picture through the viewer, row by row (JPEG), whole and
// from the cache, each in a process of its own within the budget.
TEST(HostileFiles, StayWithinTheBudgetInTheViewer)
{
    using tulk::test::HostileRoad;
    // The second text of each road is the first input byte of FuzzImageRetrieval. 0x02, 0x06 and
    // 0x0A all pick the 1024 by 768 box and differ in the road: 0, 1 and 2.
    tulk::test::ExpectHostileFilesWithinBudget(
        {HostileRoad{"viewer rows", "\x02", {".jpg"}, &FuzzImageRetrieval},
         HostileRoad{"viewer whole", "\x06", tulk::test::kHostilePictures, &FuzzImageRetrieval},
         HostileRoad{"viewer cache", "\x0a", {".jpg"}, &FuzzImageRetrieval}});
}
