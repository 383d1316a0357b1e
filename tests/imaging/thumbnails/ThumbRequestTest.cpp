/*
 * Tests how thumbnails wanted by a view are queued, looked up and turned into requests, and how a
 * media item's information line is worded. Requests enter a ThumbRequestQueue per view, leave it
 * in index order through Take, and go to RunThumbLookupBatch. That call sends local files to the
 * database and hands other members' items to the current remote requester, here one that records
 * them. A set of requested keys is carried from batch to batch so that an item is not asked for
 * twice. Images arrive later, so tests wait for the database to be idle before reading them.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/MediaInfoLine.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "imaging/thumbnails/ThumbLookupBatch.h"
#include "imaging/thumbnails/ThumbRequestQueue.h"
#include "tests/support/DispatchFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// Start of image, a baseline frame of 96 by 64, end of image.
const std::string kJpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x40\x00\x60\x03"
                        "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                        23);

// Gives n as 32 upper-case hex digits padded with zeros, so 10 ends in 0A. The buffer of 40 has
// room for the digits and the closing null.
std::string Key(int n)
{
    char key[40];
    std::snprintf(key, sizeof key, "%032X", n);
    return key;
}

// Nothing created here is deleted here: the record is handed to the thumb and the thumb to the
// collection. The returned pointer is for use while the collection lives.
CLiveThumbObject* NewThumb(CBaseCollection& collection, int n, const char* type, bool local)
{
    auto* const thumb = new CLiveThumbObject(Key(n).c_str());
    auto* const record = new CT_FileInfo;
    record->FileGUID.SetValue(Key(n));
    record->ContentTypeFlag.SetValue(type);
    record->IsLocalFile.SetValue(local ? 1 : 0);
    thumb->SetFileRecord(record);
    collection.AddObject(thumb);
    return thumb;
}

// Records the batches of other members' items instead of asking them.
class RecordingRemoteRequester : public IRemoteThumbRequester {
public:
    void RequestRemoteThumbs(Batch batch) override { batches.push_back(std::move(batch)); }
    std::vector<Batch> batches;
};

class ThumbLookupBatchTest : public DispatchFixture {
protected:
    // Runs the objects through a real queue with the fixture as the view, using their positions as
    // indexes. The list therefore comes back in the given order, and an object that is null or
    // listed twice fails the expectation.
    std::vector<ThumbRequest> Requests(const std::vector<CLiveThumbObject*>& objects)
    {
        ThumbRequestQueue queue;
        for (std::size_t i = 0; i < objects.size(); ++i)
            EXPECT_TRUE(queue.Queue(this, objects[i], static_cast<int>(i)));
        return queue.Take(this);
    }

    // Built anew on each call, so a test can change one field, such as lookup, without affecting
    // others.
    ThumbLookupTargets Targets() { return {"view", m_collection.get(), GetDBDispatch(), &m_cache, nullptr}; }

    void Store(int n)
    {
        CT_FileGUIDToThumbnail row;
        row.FileGUID.SetValue(Key(n));
        row.XThumbSize.SetValue(96);
        row.YThumbSize.SetValue(64);
        ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&row, kJpeg.data(), static_cast<int>(kJpeg.size())));
    }

    // Members are destroyed in reverse order: the scope ends first, then the requester with its
    // recorded batches, then the collection, and the cache last.
    CLiveImageCache m_cache;
    std::unique_ptr<CSelfManagedCollection> m_collection{CSelfManagedCollection::Create("view")};
    RecordingRemoteRequester m_remote;
    CurrentInstance<IRemoteThumbRequester>::Scope m_remoteCurrent{m_remote};
};

} // namespace

TEST(ThumbRequestQueueTest, RequestsKeepIndexOrderOncePerObjectAndStayWithTheirView)
{
    std::unique_ptr<CSelfManagedCollection> collection(CSelfManagedCollection::Create("queue"));
    CLiveThumbObject* const a = NewThumb(*collection, 1, "0001", true);
    CLiveThumbObject* const b = NewThumb(*collection, 2, "0001", true);
    CLiveThumbObject* const c = NewThumb(*collection, 3, "0001", true);
    // Only the addresses matter: they identify the two views and differ although both values are
    // 0.
    const int viewOne = 0, viewTwo = 0;
    ThumbRequestQueue queue;
    EXPECT_TRUE(queue.Queue(&viewOne, a, 7));
    EXPECT_TRUE(queue.Queue(&viewTwo, c, 1)); // another view sharing the renderer
    EXPECT_TRUE(queue.Queue(&viewOne, b, 3));
    EXPECT_TRUE(queue.Queue(&viewOne, c, 5));
    EXPECT_FALSE(queue.Queue(&viewOne, b, 3)); // drawn twice, queued once
    EXPECT_FALSE(queue.Queue(&viewOne, nullptr, 9));

    // View one queued a at 7, b at 3 and c at 5, so Take returns b, c, a. The refused calls add
    // nothing.
    const std::vector<ThumbRequest> mine = queue.Take(&viewOne);
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].object.get(), b);
    EXPECT_EQ(mine[1].object.get(), c);
    EXPECT_EQ(mine[2].object.get(), a);
    EXPECT_EQ(mine[0].index, 3);
    EXPECT_FALSE(queue.HasRequests(&viewOne));
    // The same object c was queued for both views, and taking it for one leaves the other's
    // request in place.
    ASSERT_TRUE(queue.HasRequests(&viewTwo));
    EXPECT_EQ(queue.Take(&viewTwo).front().object.get(), c);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(ThumbLookupBatchTest, LocalFilesAreLookedUpRemoteOnesGoToTheSeamNavigationAsksNothing)
{
    CLiveThumbObject* const stored = NewThumb(*m_collection, 1, "0001", true);
    CLiveThumbObject* const album = NewThumb(*m_collection, 2, "ALDN", true);
    CLiveThumbObject* const remoteA = NewThumb(*m_collection, 3, "0001", false);
    CLiveThumbObject* const storedToo = NewThumb(*m_collection, 4, "0001", true);
    CLiveThumbObject* const remoteB = NewThumb(*m_collection, 5, "0003", false);
    Store(1);
    Store(4);

    std::set<std::string> requested;
    const ThumbLookupCounts counts =
        RunThumbLookupBatch(Requests({stored, album, remoteA, storedToo, remoteB}), requested, Targets());
    // Items 1 and 4 are local and 3 and 5 remote. The album counts as neither, though its key
    // still joins the requested set, which is why that holds five.
    EXPECT_EQ(counts.local, 2);
    EXPECT_EQ(counts.remote, 2);
    EXPECT_EQ(requested.size(), 5u);
    // The lookup runs on the database's worker; without this wait the images might not be there
    // yet.
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_NE(stored->GetImage(), nullptr);
    EXPECT_NE(storedToo->GetImage(), nullptr);
    EXPECT_EQ(album->GetImage(), nullptr);

    ASSERT_EQ(m_remote.batches.size(), 1u);
    const IRemoteThumbRequester::Batch& batch = m_remote.batches[0];
    ASSERT_EQ(batch.objects.size(), 2u);
    EXPECT_EQ(batch.objects[0].get(), remoteA);
    EXPECT_EQ(batch.objects[1].get(), remoteB);
    EXPECT_EQ(batch.collection, m_collection.get());
    int width = 0, height = 0;
    // Descriptors run parallel to objects, so index 1 is remoteB in both. The size asked for is a
    // 96 by 96 square, whatever the picture's own shape.
    batch.descriptors[1].GetRequestedSize(width, height);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 96);
    EXPECT_EQ(batch.descriptors[1].GetQuality(), 85);
    EXPECT_EQ(static_cast<const std::string&>(batch.descriptors[1].GetFileGuid()), Key(5));

    // Keys asked for once in this showing are not asked for again.
    const ThumbLookupCounts again = RunThumbLookupBatch(Requests({stored, remoteA}), requested, Targets());
    EXPECT_EQ(again.local + again.remote, 0);
    // With nothing new to ask, the requester is not called at all; an empty batch would have
    // raised this to 2.
    EXPECT_EQ(m_remote.batches.size(), 1u);
}

TEST_F(ThumbLookupBatchTest, ABatchNeverWaitsForABusyDatabase)
{
    CLiveThumbObject* const stored = NewThumb(*m_collection, 1, "0001", true);
    Store(1);
    Hold(); // the database worker is parked: a wait here would not return
    std::set<std::string> requested;
    // The lookup is counted as soon as it is queued, so the result is 1 while the image is still
    // missing.
    EXPECT_EQ(RunThumbLookupBatch(Requests({stored}), requested, Targets()).local, 1);
    EXPECT_EQ(stored->GetImage(), nullptr);
    // Has to come before the wait below, since a parked worker cannot become idle.
    Release();
    ASSERT_TRUE(WaitForDatabaseIdle());
    EXPECT_NE(stored->GetImage(), nullptr);
}

TEST_F(ThumbLookupBatchTest, ARefusedBatchForgetsItsKeysSoTheItemsAskAgain)
{
    CLiveThumbObject* const stored = NewThumb(*m_collection, 1, "0001", true);
    std::set<std::string> requested;
    ThumbLookupTargets stopped = Targets();
    // With no dispatcher to take the lookup, nothing is counted and the key is taken out of the
    // set again. If it stayed, a later batch would skip the item.
    stopped.lookup = nullptr;
    EXPECT_EQ(RunThumbLookupBatch(Requests({stored}), requested, stopped).local, 0);
    EXPECT_TRUE(requested.empty());
}

TEST(MediaInfoLineTest, EachContentTypeGetsItsLine)
{
    // Values that do not suit the type are passed on purpose: a picture ignores the bit rate and
    // duration.
    EXPECT_EQ(FormatMediaInfoLine("0001", 640, 480, "300 kbps", "1:23"), "640 by 480 pixels");
    EXPECT_EQ(FormatMediaInfoLine("0002", 0, 0, "300 kbps", "1:23"), "300 kbps - 1:23");
    EXPECT_EQ(FormatMediaInfoLine("ALDN", 0, 0, "", ""), "Unknown file format");
    CT_FileInfo video;
    video.ContentTypeFlag.SetValue("0003");
    video.ResX.SetValue(640);
    video.ResY.SetValue(480);
    // The record holds bits per second and milliseconds: 300,000 becomes 300 kbps, and 83,000 is
    // 83 seconds, shown as 1:23.
    video.MediaBitrate.SetValue(300'000);
    video.MediaDuration.SetValue(83'000);
    EXPECT_EQ(FormatMediaInfoLine(video), "640 by 480 pixels @ 300 kbps - 1:23");
}
