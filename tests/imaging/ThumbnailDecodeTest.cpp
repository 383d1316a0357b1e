/*
 * Exercises the path from a request for a thumbnail to a picture that is shown, cached and stored.
 * A view's request goes through GetThumb and may leave a decode queued on the image dispatcher; a
 * scan preview goes through ScanThumb and has its picture when the command returns, unless a
 * decode of it is queued already. A finished decode posts its storing to the database dispatcher,
 * so tests call Settle before they look at results. Tests that need requests to stay queued park
 * the image worker with HoldImages first and must release it before settling.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveImageDescriptor.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/LiveDB.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "imaging/GetDBThumbCmd.h"
#include "imaging/GetScanThumbCmd.h"
#include "imaging/ImageDecodeCmd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "platform/image/DecodeWorkerPool.h"
#include "tests/imaging/TestJpeg.h"
#include "tests/platform/image/PictureFixtures.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace tulk::test;

namespace thumbnail_decode_test {

const std::string kFile = "0123456789ABCDEF0123456789ABCDEF";
const std::string kDate = "20261212 10:00:00";

// A profile with the database and image dispatchers running, the image
// cache, and an 800 by 600 picture in a known folder whose name needs care.
class ThumbnailDecodeTest : public DispatchFixture {
protected:
    // The base set-up runs first because DB_GetPathGuid needs the databases and their dispatcher.
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ASSERT_TRUE(StartImageDispatch());
        std::filesystem::create_directories(m_folder);
        WriteTestJpeg(m_folder / "beach.jpg", 800, 600);
        // Commands name the picture by this folder GUID and a bare file name, not by a path, so
        // the GUID must be known before a request is made. The folder is given with its closing
        // slash.
        ASSERT_TRUE(DB_GetPathGuid(m_folder.string() + "/", m_pathGuid));
        ASSERT_FALSE(m_pathGuid.empty());
        m_thumbnail.SetFileGuidText(kFile);
        m_thumbnail.SetRequestedSize(96, 96);
    }
    void TearDown() override
    {
        // The image dispatcher stops before the database one: a decode still at work stores its
        // result through the database dispatcher, which therefore has to be running until the last
        // decode is done.
        DispatchStop(GetImageDispatch());
        DispatchFixture::TearDown();
    }

    // A view's thumbnail object of the picture, held by the view's collection.
    CLiveObjectPtr<CLiveThumbObject> NewThumb(CBaseCollection& collection) const
    {
        // The object is shared by reference count: the collection takes one reference and the
        // returned pointer another, so the raw pointer needs no delete. The record built below
        // passes to the object through release().
        auto* const thumb = new CLiveThumbObject(kFile.c_str());
        auto file = std::make_unique<CT_FileInfo>();
        file->FileGUID.SetValue(kFile);
        file->PathGUID.SetValue(m_pathGuid);
        file->Name.SetValue("beach.jpg");
        file->Date.SetValue(kDate);
        file->ResX.SetValue(800);
        file->ResY.SetValue(600);
        thumb->SetFileRecord(file.release());
        collection.AddObject(thumb);
        return CLiveObjectPtr<CLiveThumbObject>(thumb);
    }

    int GetThumb(const std::string& view, CLiveThumbObject* thumb, CBaseCollection* collection)
    {
        // A result of 1 means that the request was accepted, not that a picture is there: it is
        // also the answer when a decode was merely queued, even for a file that turns out to be
        // missing. Look at the object's picture after Settle.
        CGetDBThumbCmd command(view, thumb, collection, GetDBDispatch(), &m_cache, &m_images, m_thumbnail);
        return RunForResult(command);
    }

    int ScanThumb(CLiveImageObject** image, const std::string& name = "beach.jpg")
    {
        // The picture comes back through image and stays owned by the cache, so callers must not
        // delete it. A result of 1 with a null image means that a queued request already covers
        // the picture.
        CGetScanThumbCmd command(kFile, m_pathGuid, name, kDate, 800, 600, GetDBDispatch(), &m_cache, &m_images,
                                 m_thumbnail, image);
        return RunForResult(command);
    }

    // Lets the decode run and then its storing.
    static void Settle()
    {
        // The order matters: the decode posts its storing when it runs, so waiting for the
        // database first could find it idle with that work still to come. A failed assertion here
        // ends Settle, not the calling test.
        ASSERT_TRUE(SyncImageDispatch());
        ASSERT_TRUE(WaitForDatabaseIdle());
    }

    // The stored row of the picture; FileGUID empty when there is none.
    static std::unique_ptr<CT_FileGUIDToThumbnail> StoredRow()
    {
        auto row = std::make_unique<CT_FileGUIDToThumbnail>();
        // The expectation covers the running of the command, not the finding of a row, since a
        // missing row is a valid answer that callers read from the empty FileGUID.
        EXPECT_TRUE(RunDbCommandNow(new FunctionCmd(
            [&] { return GetLiveThumbDB()->SelectOne(*row, &row->FileGUID, kFile) ? 1 : 0; })));
        return row;
    }

    // Parks the image worker so that requests stay queued.
    void HoldImages()
    {
        // Waiting for the start matters: until the worker is inside the hold, it could still take
        // up a request posted afterwards. The test must set release before it calls Settle, which
        // would otherwise wait on the parked worker.
        ASSERT_TRUE(GetImageDispatch()->PostTail(m_imageHold));
        ASSERT_EQ(m_imageHold.started->Wait(kWaitMs), PPL_OK);
    }

    ImageDispatch m_images;
    // Declared after the dispatcher it makes current, so that it is undone before that dispatcher
    // is destroyed. The cache and its scope below follow the same order.
    CurrentInstance<ImageDispatch>::Scope m_imagesCurrent{m_images};
    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent{m_cache};
    HoldCmd m_imageHold;
    const std::filesystem::path m_folder = m_home.path() / "Pictures of 'Été'";
    std::string m_pathGuid;
    CLiveImageDescriptor m_thumbnail;
};

TEST_F(ThumbnailDecodeTest, UndecodedPictureIsDecodedShownAndStored)
{
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    ChangeRecorder recorder(*view);
    CLiveObjectPtr<CLiveThumbObject> thumb = NewThumb(*view);
    // Drops the change caused by adding the object, so that anything recorded later comes from the
    // decode.
    recorder.Take();

    EXPECT_EQ(GetThumb("AlbumPane", thumb.get(), view.get()), 1);
    Settle();
    CLiveImageObject* const image = thumb->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 96);
    // The picture is fitted into 96 by 96 with its proportions kept: 800 shrinks to 96, a factor
    // of 0.12, and 600 times 0.12 is 72.
    EXPECT_EQ(image->GetHeight(), 72);
    EXPECT_EQ(image->GetGuidText(), kFile);
    EXPECT_EQ(m_cache.Lookup(m_thumbnail), image);
    // The change is polled for because its delivery to the recorder may come later than the end of
    // the decode and its storing.
    EXPECT_TRUE(WaitFor([&] { return !recorder.Take().empty(); }));
    const auto row = StoredRow();
    EXPECT_EQ(row->FileGUID.GetValue(), kFile);
    EXPECT_EQ(row->ThumbUpdateDate.GetValue(), kDate);
    EXPECT_EQ(row->XThumbSize.GetValue(), 96);
    EXPECT_EQ(row->YThumbSize.GetValue(), 72);
    EXPECT_EQ(row->XFileSize.GetValue(), 800);
    EXPECT_EQ(row->YFileSize.GetValue(), 600);

    // Another view's object of the file now gets the cached picture.
    std::unique_ptr<CSelfManagedCollection> other(CSelfManagedCollection::Create("other"));
    CLiveObjectPtr<CLiveThumbObject> second = NewThumb(*other);
    EXPECT_EQ(GetThumb("FilePicker", second.get(), other.get()), 1);
    // The same pointer, not just an equal picture: both objects share the cache's one image. No
    // Settle was needed, as nothing had to be decoded.
    EXPECT_EQ(second->GetImage(), image);
}

TEST_F(ThumbnailDecodeTest, TwoViewsAskingForOneUndecodedPictureQueueOneDecode)
{
    std::unique_ptr<CSelfManagedCollection> pane(CSelfManagedCollection::Create("pane"));
    std::unique_ptr<CSelfManagedCollection> picker(CSelfManagedCollection::Create("picker"));
    CLiveObjectPtr<CLiveThumbObject> inPane = NewThumb(*pane);
    CLiveObjectPtr<CLiveThumbObject> inPicker = NewThumb(*picker);
    // Parked before the first request; otherwise its decode could finish early and the second view
    // would be answered from the cache.
    HoldImages();

    EXPECT_EQ(GetThumb("AlbumPane", inPane.get(), pane.get()), 1);
    EXPECT_EQ(GetThumb("FilePicker", inPicker.get(), picker.get()), 1);
    EXPECT_TRUE(m_images.DispatchHasImageRequest(&m_thumbnail));
    // The picker's request was dropped: culling its key leaves the pane's,
    // and culling the pane's leaves none.
    DispatchCullByKey(&m_images, "FilePicker");
    EXPECT_TRUE(m_images.DispatchHasImageRequest(&m_thumbnail));
    DispatchCullByKey(&m_images, "AlbumPane");
    EXPECT_FALSE(m_images.DispatchHasImageRequest(&m_thumbnail));

    m_imageHold.release->Set();
    Settle();
    // Both requests were culled while they waited, so the released worker has nothing to decode,
    // and neither the cache nor the table gains a picture.
    EXPECT_EQ(m_cache.Lookup(m_thumbnail), nullptr);
    EXPECT_EQ(inPicker->GetImage(), nullptr);
    EXPECT_TRUE(StoredRow()->FileGUID.GetValue().empty());
}

TEST_F(ThumbnailDecodeTest, ScanPreviewDecodesStoresAndThenFindsTheCachedPicture)
{
    CLiveImageObject* image = nullptr;
    EXPECT_EQ(ScanThumb(&image), 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 96);
    EXPECT_EQ(image->GetHeight(), 72);
    EXPECT_EQ(FirstLuminanceQuantiser(image->GetData(), image->GetSize()), 5); // quality 85
    // No Settle is needed before this: the database command that reads the row finds the preview's
    // thumbnail already stored.
    const auto row = StoredRow();
    EXPECT_EQ(row->ThumbUpdateDate.GetValue(), kDate);
    EXPECT_EQ(row->XThumbSize.GetValue(), 96);
    EXPECT_EQ(row->YThumbSize.GetValue(), 72);
    EXPECT_EQ(row->XFileSize.GetValue(), 800);
    EXPECT_EQ(row->YFileSize.GetValue(), 600);

    // With the file and its stored row gone, only the cache can answer.
    ASSERT_TRUE(DB_DeleteDBThumb(kFile));
    std::filesystem::remove(m_folder / "beach.jpg");
    CLiveImageObject* again = nullptr;
    EXPECT_EQ(ScanThumb(&again), 1);
    // The same pointer shows that the cached picture was handed out again.
    EXPECT_EQ(again, image);
}

TEST_F(ThumbnailDecodeTest, ScanPreviewLeavesAQueuedRequestItsWork)
{
    std::unique_ptr<CSelfManagedCollection> pane(CSelfManagedCollection::Create("pane"));
    CLiveObjectPtr<CLiveThumbObject> thumb = NewThumb(*pane);
    HoldImages();
    EXPECT_EQ(GetThumb("AlbumPane", thumb.get(), pane.get()), 1);

    CLiveImageObject* image = nullptr;
    EXPECT_EQ(ScanThumb(&image), 1);
    // Success without a picture: the preview saw the pane's queued request and left the decoding
    // to it. The empty row below confirms that it stored nothing itself.
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(StoredRow()->FileGUID.GetValue().empty());
    m_imageHold.release->Set();
    Settle();
    // The request that was waiting all along still delivers its picture to the pane's object.
    EXPECT_NE(thumb->GetImage(), nullptr);
}

TEST_F(ThumbnailDecodeTest, PicturesThatCannotBeDecodedGiveNothing)
{
    // Begins like a JPEG and goes on as text, so the name and first bytes promise a picture that
    // the rest does not hold. The temporary stream closes at the end of the statement, which puts
    // the bytes on disk before the scan reads them.
    std::ofstream(m_folder / "broken.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 this is no picture";
    CLiveImageObject* image = nullptr;
    EXPECT_EQ(ScanThumb(&image, "broken.jpg"), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(ScanThumb(&image, "missing.jpg"), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(StoredRow()->FileGUID.GetValue().empty());

    // The queued decode of a missing file leaves it as it is: its disk may
    // come back.
    std::filesystem::remove(m_folder / "beach.jpg");
    std::unique_ptr<CSelfManagedCollection> pane(CSelfManagedCollection::Create("pane"));
    CLiveObjectPtr<CLiveThumbObject> gone = NewThumb(*pane);
    // The answer is 1 although the file is gone, because its absence is noticed when the queued
    // decode runs.
    EXPECT_EQ(GetThumb("AlbumPane", gone.get(), pane.get()), 1);
    Settle();
    EXPECT_EQ(gone->GetFileRecord()->DecodeState.GetValue(), 0);

    // The queued decode of a corrupt file shows nothing and stores no
    // thumbnail; the file is marked as one that does not decode, and its
    // view is told.
    std::filesystem::copy_file(m_folder / "broken.jpg", m_folder / "beach.jpg",
                               std::filesystem::copy_options::overwrite_existing);
    // A new collection and object keep the earlier attempt's record out of this one, so the state
    // checked below starts at its default.
    std::unique_ptr<CSelfManagedCollection> other(CSelfManagedCollection::Create("other"));
    CLiveObjectPtr<CLiveThumbObject> thumb = NewThumb(*other);
    ChangeRecorder recorder(*other);
    recorder.Take();
    EXPECT_EQ(GetThumb("AlbumPane", thumb.get(), other.get()), 1);
    Settle();
    EXPECT_EQ(thumb->GetImage(), nullptr);
    // Compare the missing file above, whose state stayed 0: 4 is given to a file that was there
    // but would not decode.
    EXPECT_EQ(thumb->GetFileRecord()->DecodeState.GetValue(), 4);
    EXPECT_TRUE(WaitFor([&] { return !recorder.Take().empty(); }));
    EXPECT_EQ(m_cache.Lookup(m_thumbnail), nullptr);
    EXPECT_TRUE(StoredRow()->FileGUID.GetValue().empty());

    // A folder the database does not know.
    CGetScanThumbCmd unknown(kFile, "FEDCBA9876543210FEDCBA9876543210", "beach.jpg", kDate, 800, 600,
                             GetDBDispatch(), &m_cache, &m_images, m_thumbnail, &image);
    EXPECT_EQ(RunForResult(unknown), 0);
}

TEST_F(ThumbnailDecodeTest, APictureThatOverrunsItsDecodeWorkerIsMarkedAndTheNextPictureDecodes)
{
    DecodeWorkerPool workers(BuildPath("DECODE_WORKER"));
    // Pool and scope end with the test body, before TearDown stops the image dispatcher. Each
    // decode must therefore have been settled by then.
    const DecodeWorkerPool::Scope current(workers);
    // A file of some 80 KB whose rows cost seconds: its worker gets about one.
    const Bytes tall = TallGreyPng();
    // Replaces the contents of beach.jpg, so the PNG is requested under the usual name. The
    // temporary stream is closed before the request is made.
    std::ofstream(m_folder / "beach.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(tall.data()), static_cast<std::streamsize>(tall.size()));
    std::unique_ptr<CSelfManagedCollection> view(CSelfManagedCollection::Create("view"));
    CLiveObjectPtr<CLiveThumbObject> thumb = NewThumb(*view);
    EXPECT_EQ(GetThumb("AlbumPane", thumb.get(), view.get()), 1);
    Settle();
    EXPECT_EQ(thumb->GetImage(), nullptr);
    EXPECT_EQ(thumb->GetFileRecord()->DecodeState.GetValue(), 4);
    EXPECT_TRUE(StoredRow()->FileGUID.GetValue().empty());

    WriteTestJpeg(m_folder / "beach.jpg", 800, 600);
    std::unique_ptr<CSelfManagedCollection> other(CSelfManagedCollection::Create("other"));
    // A fresh object with an unmarked record, since the first one now carries state 4. Its success
    // shows that the overrun did not leave the decoding stuck.
    CLiveObjectPtr<CLiveThumbObject> next = NewThumb(*other);
    EXPECT_EQ(GetThumb("AlbumPane", next.get(), other.get()), 1);
    Settle();
    ASSERT_NE(next->GetImage(), nullptr);
    EXPECT_EQ(next->GetImage()->GetWidth(), 96);
    EXPECT_EQ(next->GetImage()->GetHeight(), 72);
}

} // namespace thumbnail_decode_test
