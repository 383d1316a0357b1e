#include "core/live/ArgList.h"
#include "core/runtime/CurrentInstance.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/FilePathFunctions.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/Tables.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "imaging/thumbnails/ThumbDescriptor.h"
#include "imaging/thumbnails/ThumbSortCompare.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbRenderers.h"
#include "imaging/windows/ThumbStyles.h"
#include "platform/image/LiveJpegEncoder.h"
#include "tests/imaging/windows/ThumbProfile.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace tulk::test;

namespace {

const QColor kPending(224, 224, 224);
const QColor kUndecodable(250, 214, 214); // near the corner of the medium style's failed picture

// Lets every lookup, decode and store run, then the change events arrive.
void Settle()
{
    ASSERT_TRUE(WaitForDatabaseIdle());
    ASSERT_TRUE(SyncImageDispatch());
    ASSERT_TRUE(WaitForDatabaseIdle());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Adds a line to the list of callback calls at `user`.
void Note(void* user, std::string text)
{
    static_cast<std::vector<std::string>*>(user)->push_back(std::move(text));
}

// Records the batches of other members' items instead of asking them.
class RecordingRemoteRequester : public IRemoteThumbRequester {
public:
    void RequestRemoteThumbs(Batch batch) override { batches.push_back(std::move(batch)); }
    std::vector<Batch> batches;
};

// A profile of `files` pictures shown in a 1000 x 750 medium view.
class ThumbCtrlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp();
        GetUiTheme().Init();
    }

    void Open(int files, bool remote = false)
    {
        m_profile = std::make_unique<ThumbProfile>(files, remote);
        ASSERT_TRUE(m_profile->IsReady());
        m_view = MakeView(m_profile->Collection(), "view");
    }

    std::unique_ptr<CThumbCtrl> MakeView(CBaseCollection& collection, const char* cullKey)
    {
        auto view = std::make_unique<CThumbCtrl>(1);
        view->resize(1000, 750);
        EXPECT_TRUE(view->Init(cullKey, GetMediumRenderer(), GetImageDispatch(), &collection, GetDBDispatch(),
                               dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache())));
        view->show();
        const int expected = collection.GetCount();
        EXPECT_TRUE(PumpUntil([&] { return view->GetItemCount() == expected; }));
        return view;
    }

    void TearDown() override
    {
        m_view.reset();
        m_profile.reset();
    }

    static QImage Grab(CThumbCtrl& view) { return view.viewport()->grab().toImage(); }

    // Pages through the whole view, painting each page and letting its batch
    // go out; the number of pages.
    static int ScrollEveryPage(CThumbCtrl& view)
    {
        QScrollBar* const bar = view.verticalScrollBar();
        int pages = 0;
        for (int value = 0;; value += view.viewport()->height()) {
            bar->setValue(std::min(value, bar->maximum()));
            (void)Grab(view);
            QCoreApplication::processEvents(); // the page's batch
            ++pages;
            if (value >= bar->maximum())
                return pages;
        }
    }

    // The centre of an item's picture in the viewport.
    static QPoint PictureCentre(CThumbCtrl& view, int index)
    {
        return view.visualRect(view.model()->index(index, 0)).topLeft() + QPoint(60, 54);
    }

    std::set<std::string> VisibleKeys(CThumbCtrl& view, CBaseCollection& collection)
    {
        std::set<std::string> keys;
        for (int i = 0; i < view.GetItemCount(); ++i) {
            if (!view.IsItemVisible(i))
                continue;
            CLiveObject* object = nullptr;
            if (collection.GetObjectById(view.GetItemParam(i), &object)) {
                keys.insert(object->GetKey().text);
                object->Release();
            }
        }
        return keys;
    }

    CLiveThumbObject* Thumb(int index)
    {
        CLiveObject* object = nullptr;
        EXPECT_TRUE(m_profile->Collection().GetObjectById(m_view->GetItemParam(index), &object));
        object->Release(); // the collection keeps it
        return static_cast<CLiveThumbObject*>(object);
    }

    std::unique_ptr<ThumbProfile> m_profile;
    std::unique_ptr<CThumbCtrl> m_view;
};

} // namespace

TEST_F(ThumbCtrlTest, TenThousandFilesArriveInOneChangeAndOnlyTheVisibleOnesAskForPictures)
{
    m_profile = std::make_unique<ThumbProfile>(10000);
    ASSERT_TRUE(m_profile->IsReady());
    auto view = std::make_unique<CThumbCtrl>(1);
    int insertions = 0;
    view->resize(1000, 750);
    ASSERT_TRUE(view->Init("view", GetMediumRenderer(), GetImageDispatch(), &m_profile->Collection(),
                           GetDBDispatch(), dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache())));
    // Either kind of change counts: a first fill may come as a reset.
    const auto inserted =
        QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view.get(), [&] { ++insertions; });
    const auto reset = QObject::connect(view->model(), &QAbstractItemModel::modelReset, view.get(), [&] { ++insertions; });
    view->show();
    ASSERT_TRUE(PumpUntil([&] { return view->GetItemCount() == 10000; }));
    EXPECT_EQ(insertions, 1);
    // The view outlives this count (its detach resets the model).
    QObject::disconnect(inserted);
    QObject::disconnect(reset);
    m_view = std::move(view);

    // The first page paints pending pictures and queues exactly what it shows.
    const QImage first = Grab(*m_view);
    EXPECT_EQ(first.pixelColor(PictureCentre(*m_view, 0)), kPending);
    const std::set<std::string> visible = VisibleKeys(*m_view, m_profile->Collection());
    ASSERT_GT(visible.size(), 20u);
    ASSERT_LT(visible.size(), 100u);
    EXPECT_EQ(GetMediumRenderer()->GetQueuedCount(), visible.size());
    ASSERT_TRUE(PumpUntil([&] { return !m_view->GetRequestedKeys().empty(); }));
    EXPECT_EQ(m_view->GetRequestedKeys(), visible);

    // Stored thumbnails and decoded files arrive and repaint.
    Settle();
    const QImage filled = Grab(*m_view);
    EXPECT_TRUE(ThumbProfile::Near(filled.pixelColor(PictureCentre(*m_view, 0)), ThumbProfile::kStoredColour));
    EXPECT_TRUE(ThumbProfile::Near(filled.pixelColor(PictureCentre(*m_view, 1)), ThumbProfile::kFileColour));
    EXPECT_EQ(Thumb(9999)->GetImage(), nullptr);

    // A changed object is asked for again.
    // Its file changed: the cache lets its picture's bytes go.
    CLiveThumbObject* const changed = Thumb(1);
    ASSERT_TRUE(dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache())->RemoveFile(changed->GetKey().text));
    ASSERT_TRUE(m_profile->Collection().NotifyChanged(changed->GetKey().text));
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetRequestedKeys().count(changed->GetKey().text) == 0; }));
    (void)Grab(*m_view);
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetRequestedKeys().count(changed->GetKey().text) == 1; }));
    Settle();
    ASSERT_NE(changed->GetImage(), nullptr);
    EXPECT_TRUE(changed->GetImage()->HasData());
    EXPECT_TRUE(ThumbProfile::Near(Grab(*m_view).pixelColor(PictureCentre(*m_view, 1)), ThumbProfile::kFileColour));
}

TEST_F(ThumbCtrlTest, PaintsNeitherDecodeNorEnlargeAndItemsRepaintAsTheirPicturesArrive)
{
    Open(40);
    (void)Grab(*m_view);
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetRequestedKeys().size() == 40u; }));
    Settle();
    // The lookups and decodes hand over decoded pictures: a paint only draws.
    for (int i = 0; i < m_view->GetItemCount(); ++i) {
        CLiveImageObject* const image = Thumb(i)->GetImage();
        ASSERT_NE(image, nullptr) << i;
        EXPECT_NE(image->GetDecodedBitmap(), nullptr) << i;
    }
    ASSERT_TRUE(PumpUntil([] { return !GetMediumRenderer()->IsEnlarging(); }));

    // A picture whose bitmap was let go is not decoded by the paint: the
    // item shows as pending, is asked for again and comes back decoded.
    CLiveThumbObject* const stored = Thumb(0);
    stored->GetImage()->ReleaseBitmap();
    EXPECT_EQ(Grab(*m_view).pixelColor(PictureCentre(*m_view, 0)), kPending);
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetRequestedKeys().count(stored->GetKey().text) == 1; }));
    Settle();
    ASSERT_NE(stored->GetImage(), nullptr);
    EXPECT_NE(stored->GetImage()->GetDecodedBitmap(), nullptr);
    EXPECT_TRUE(ThumbProfile::Near(Grab(*m_view).pixelColor(PictureCentre(*m_view, 0)), ThumbProfile::kStoredColour));

    // A larger style enlarges every picture off the paint; each item is
    // repainted by itself when its enlargement comes.
    int paints = 0;
    class PaintCounter : public QObject {
    public:
        explicit PaintCounter(int& count) : m_count(count) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            m_count += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }

    private:
        int& m_count;
    } counter(paints);
    m_view->SetRendererAndReload(GetLargeRenderer());
    QCoreApplication::processEvents();
    const QImage unsmoothed = Grab(*m_view);
    EXPECT_TRUE(GetLargeRenderer()->IsEnlarging());
    EXPECT_TRUE(ThumbProfile::Near(unsmoothed.pixelColor(PictureCentre(*m_view, 1)), ThumbProfile::kFileColour));
    m_view->viewport()->installEventFilter(&counter);
    ASSERT_TRUE(PumpUntil([] { return !GetLargeRenderer()->IsEnlarging(); }));
    QCoreApplication::processEvents();
    m_view->viewport()->removeEventFilter(&counter);
    EXPECT_GT(paints, 0);
    EXPECT_GT(GetLargeRenderer()->GetKeptEnlargementBytes(), 0u);
    EXPECT_TRUE(ThumbProfile::Near(Grab(*m_view).pixelColor(PictureCentre(*m_view, 1)), ThumbProfile::kFileColour));
    EXPECT_FALSE(GetLargeRenderer()->IsEnlarging()); // drawn from the kept enlargements
}

// A picture file that is there but does not decode shows that it failed,
// in the view and in its stored row; once the file is written anew it is
// decoded again.
TEST_F(ThumbCtrlTest, APictureThatDoesNotDecodeShowsItFailedUntilItsFileIsWrittenAnew)
{
    m_profile = std::make_unique<ThumbProfile>(2);
    ASSERT_TRUE(m_profile->IsReady());
    const std::string key = ThumbProfile::KeyOf(1); // a picture on disk, no stored thumbnail
    CLiveObject* object = nullptr;
    ASSERT_TRUE(m_profile->Collection().GetObjectByKey(key.c_str(), &object));
    object->Release(); // the collection keeps it
    CT_FileInfo& record = *static_cast<CLiveThumbObject*>(object)->GetFileRecord();
    ASSERT_TRUE(DB_AddFile(&record, true));
    std::string path;
    ASSERT_TRUE(DB_GetFilePathOfRecord(&record, path));
    std::string picture;
    {
        std::ifstream in(path, std::ios::binary);
        picture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "\xFF\xD8\xFF\xE0 no picture here";
    m_view = MakeView(m_profile->Collection(), "view");

    (void)Grab(*m_view);
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetRequestedKeys().count(key) == 1; }));
    Settle();
    EXPECT_EQ(record.DecodeState.GetValue(), 4);
    const QPoint corner = m_view->visualRect(m_view->model()->index(1, 0)).topLeft() + QPoint(20, 10);
    EXPECT_EQ(Grab(*m_view).pixelColor(corner), kUndecodable);
    ASSERT_TRUE(WaitForDatabaseIdle());
    CT_FileInfo row;
    ASSERT_TRUE(DB_GetFileInfo(key, &row));
    EXPECT_EQ(row.DecodeState.GetValue(), 4) << "the next session knows it too";

    // The file is written anew with a picture: the refresh lets it be
    // decoded again, and the view shows it.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << picture;
    }
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
    int rewritten = 0;
    ASSERT_TRUE(DB_RefreshFileIfChanged(&record, &rewritten));
    EXPECT_EQ(rewritten, 1);
    EXPECT_EQ(record.DecodeState.GetValue(), 1);
    ASSERT_TRUE(m_profile->Collection().NotifyChanged(key.c_str()));
    ASSERT_TRUE(PumpUntil([&] {
        (void)Grab(*m_view);
        Settle();
        return ThumbProfile::Near(Grab(*m_view).pixelColor(PictureCentre(*m_view, 1)), ThumbProfile::kFileColour);
    }));
}

TEST_F(ThumbCtrlTest, ScrollingNeverWaitsForAHeldImageDispatcherAndOpeningItFillsTheView)
{
    Open(2000);
    HoldCmd gate;
    ASSERT_TRUE(GetImageDispatch()->PostTail(gate));
    ASSERT_EQ(gate.started->Wait(kWaitMs), PPL_OK);
    EXPECT_GT(ScrollEveryPage(*m_view), 10);
    const int last = m_view->GetItemCount() - 1;
    ASSERT_TRUE(WaitForDatabaseIdle());
    QCoreApplication::processEvents();
    // Every stored thumbnail came; every file waits for its decode, asked
    // for once. (A key whose picture came is forgotten, so that a change
    // asks again.)
    for (int i = 0; i <= last; ++i) {
        CLiveThumbObject* const thumb = Thumb(i);
        if (i % 2 == 0) {
            EXPECT_NE(thumb->GetImage(), nullptr) << i;
        } else {
            EXPECT_EQ(thumb->GetImage(), nullptr) << i;
            EXPECT_EQ(m_view->GetRequestedKeys().count(thumb->GetKey().text), 1u) << i;
        }
    }
    const QImage held = Grab(*m_view);
    EXPECT_TRUE(ThumbProfile::Near(held.pixelColor(PictureCentre(*m_view, last - 1)), ThumbProfile::kStoredColour));
    EXPECT_EQ(held.pixelColor(PictureCentre(*m_view, last)), kPending);

    gate.release->Set();
    Settle();
    const QImage open = Grab(*m_view);
    EXPECT_TRUE(ThumbProfile::Near(open.pixelColor(PictureCentre(*m_view, last)), ThumbProfile::kFileColour));
}

TEST_F(ThumbCtrlTest, DetachAfterAFastScrollDropsTheViewsQueuedDecodes)
{
    Open(2000);
    HoldCmd gate;
    ASSERT_TRUE(GetImageDispatch()->PostTail(gate));
    ASSERT_EQ(gate.started->Wait(kWaitMs), PPL_OK);
    (void)ScrollEveryPage(*m_view);
    ASSERT_TRUE(WaitForDatabaseIdle()); // every lookup ran: the decodes wait behind the gate
    CLiveImageDescriptor queued;
    MakeThumbDescriptor(queued, *Thumb(1)->GetFileRecord());
    ASSERT_TRUE(GetImageDispatch()->DispatchHasImageRequest(&queued));
    // The gate stands for the one decode running when the view lets go: the
    // view drops its queued decodes and returns without waiting for it.
    m_view->DetachCollection();
    EXPECT_FALSE(GetImageDispatch()->DispatchHasImageRequest(&queued));
    gate.release->Set();
    const auto pictures = [&] {
        int count = 0;
        std::vector<CLiveObject*> objects;
        m_profile->Collection().GetObjects(objects);
        for (CLiveObject* object : objects)
            count += static_cast<CLiveThumbObject*>(object)->GetImage() ? 1 : 0;
        ReleaseLiveObjects(objects);
        return count;
    };
    const int atDetach = pictures();
    EXPECT_EQ(atDetach, 1000); // the stored ones: no queued decode ran
    Settle();
    EXPECT_EQ(pictures(), atDetach); // nothing of the view ran after it let go
}

TEST_F(ThumbCtrlTest, OtherMembersItemsGoToTheRemoteSeamInOneBatchAndStayPending)
{
    RecordingRemoteRequester remote;
    const CurrentInstance<IRemoteThumbRequester>::Scope current(remote);
    Open(100, true);
    (void)Grab(*m_view);
    ASSERT_TRUE(PumpUntil([&] { return !remote.batches.empty(); }));
    Settle();
    ASSERT_EQ(remote.batches.size(), 1u);
    const IRemoteThumbRequester::Batch& batch = remote.batches[0];
    EXPECT_EQ(batch.objects.size(), VisibleKeys(*m_view, m_profile->Collection()).size());
    for (std::size_t i = 0; i < batch.objects.size(); ++i)
        EXPECT_EQ(batch.objects[i].get(), Thumb(static_cast<int>(i))) << "index order";
    EXPECT_EQ(batch.collection, &m_profile->Collection());
    EXPECT_EQ(Grab(*m_view).pixelColor(PictureCentre(*m_view, 0)), kPending);
}

TEST_F(ThumbCtrlTest, TwoViewsSharingARendererEachGetTheirOwnItems)
{
    Open(400);
    // A second view over objects of its own (keys "C...") for files 200 to 399.
    std::unique_ptr<CSelfManagedCollection> other(CSelfManagedCollection::Create("other"));
    std::vector<CLiveThumbObject*> mine;
    for (int n = 200; n < 400; ++n) {
        const CLiveThumbObject* const source = Thumb(n);
        std::string key = source->GetKey().text;
        key[0] = 'C';
        auto* const copy = new CLiveThumbObject(key.c_str());
        auto* const record = new CT_FileInfo;
        (void)source->GetFileRecord()->CopyTo(*record);
        copy->SetFileRecord(record);
        other->AddObject(copy);
        mine.push_back(copy);
    }
    std::unique_ptr<CThumbCtrl> second = MakeView(*other, "second");
    (void)Grab(*second);
    QCoreApplication::processEvents();
    // Both paint a new page before either asks: the shared renderer holds
    // both views' requests at once.
    m_view->verticalScrollBar()->setValue(m_view->viewport()->height());
    second->verticalScrollBar()->setValue(second->viewport()->height());
    (void)Grab(*m_view);
    (void)Grab(*second);
    const std::set<std::string> firstPage = VisibleKeys(*m_view, m_profile->Collection());
    const std::set<std::string> secondPage = VisibleKeys(*second, *other);
    ASSERT_TRUE(PumpUntil([&] { return GetMediumRenderer()->GetQueuedCount() == 0; }));
    for (const std::string& key : m_view->GetRequestedKeys())
        EXPECT_NE(key[0], 'C') << "the first view asked for the second's item " << key;
    for (const std::string& key : second->GetRequestedKeys())
        EXPECT_EQ(key[0], 'C') << "the second view asked for the first's item " << key;
    Settle();
    const auto expectPictures = [](CBaseCollection& collection, const std::set<std::string>& keys) {
        for (const std::string& key : keys) {
            CLiveObject* object = nullptr;
            ASSERT_TRUE(collection.GetObjectByKey(key.c_str(), &object));
            EXPECT_NE(static_cast<CLiveThumbObject*>(object)->GetImage(), nullptr) << key;
            object->Release();
        }
    };
    expectPictures(m_profile->Collection(), firstPage);
    expectPictures(*other, secondPage);
    second.reset();
    other.reset();
}

TEST_F(ThumbCtrlTest, SortingRemovingAndSelectingFollowTheCollection)
{
    Open(12);
    m_view->SortItems(CompareBySize); // equal sizes: by name, "picture0", "picture1", "picture10", ...
    ASSERT_EQ(m_view->GetItemCount(), 12);
    EXPECT_EQ(Thumb(2)->GetFileRecord()->Name.GetValue(), "picture10.jpg");

    const int doomed = m_view->GetItemParam(0);
    ASSERT_TRUE(m_profile->Collection().RemoveByKey(Thumb(0)->GetKey().text));
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetItemCount() == 11; }));
    EXPECT_NE(m_view->GetItemParam(0), doomed);

    // An addition that arrives after the item's removal, or after a reload
    // took the item in, makes no item.
    const int kept = m_view->GetItemParam(0);
    ArgList removedFirst;
    removedFirst.AddValue(1);
    removedFirst.AddValue(1);
    removedFirst.AddValue(5000);
    m_view->OnCollectionEvent(removedFirst);
    for (const int id : {5000, kept}) {
        ArgList late;
        late.AddValue(0);
        late.AddValue(1);
        late.AddValue(id);
        m_view->OnCollectionEvent(late);
    }
    EXPECT_EQ(m_view->GetItemCount(), 11);

    // A selection asked for before its item arrives waits for it.
    auto* const late = new CLiveThumbObject(ThumbProfile::KeyOf(99).c_str());
    late->SetFileRecord(new CT_FileInfo);
    m_view->SelectById(doomed + 1000);
    m_view->SelectById(m_view->GetItemParam(3));
    EXPECT_EQ(m_view->GetSelectedItems(), std::vector<int>{m_view->GetItemParam(3)});
    const int id = m_profile->Collection().AddObject(late);
    m_view->SelectById(id);
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetItemCount() == 12; }));
    EXPECT_EQ(m_view->GetSelectedItems(), std::vector<int>{id});
    m_view->RemoveSelectedItems();
    EXPECT_EQ(m_view->GetItemCount(), 11);
    EXPECT_EQ(m_view->GetSelectedItems(), std::vector<int>{m_view->GetItemParam(10)});
}

TEST_F(ThumbCtrlTest, AnEmptyViewShowsItsEmptyText)
{
    std::unique_ptr<CSelfManagedCollection> empty(CSelfManagedCollection::Create("empty"));
    CThumbCtrl view(0);
    view.resize(300, 200);
    ASSERT_TRUE(view.Init("empty", GetMediumRenderer(), nullptr, empty.get(), nullptr, nullptr));
    view.SetEmptyText("No files in this album");
    view.show();
    const QImage blank = view.viewport()->grab().toImage();
    bool ink = false;
    for (int x = 0; x < blank.width() && !ink; ++x)
        ink = blank.pixelColor(x, blank.height() / 2).lightness() < 128;
    EXPECT_TRUE(ink);
    view.DetachCollection();
}

TEST_F(ThumbCtrlTest, PrePopulatedRendererDrawsThePackagePictureFromItsFileAtItsOwnSize)
{
    Open(1);
    // A 300 x 200 package picture on disk, registered as a file of this computer.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("thumbview-" + ThumbProfile::KeyOf(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "package.jpg";
    {
        Bitmap32 bitmap;
        ASSERT_TRUE(bitmap.Create(300, 200));
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                std::uint8_t* const p = bitmap.Pixel(x, y);
                p[0] = 40, p[1] = 170, p[2] = 40;
            }
        std::size_t size = 0;
        const MallocBytes bytes = CLiveJpegEncoder().Encode(bitmap, size);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(size));
    }
    std::string pathGuid;
    std::string fileGuid;
    ASSERT_TRUE(DB_GetFileGuidForPathStd(file.string(), pathGuid, fileGuid));
    std::unique_ptr<CSelfManagedCollection> packages(CSelfManagedCollection::Create("package"));
    auto* const thumb = new CLiveThumbObject(fileGuid.c_str());
    auto* const record = new CT_FileInfo;
    record->FileGUID.SetValue(fileGuid);
    record->Type.SetValue("1000");
    record->IsLocalFile.SetValue(1);
    thumb->SetFileRecord(record);
    packages->AddObject(thumb);

    auto* const pre = static_cast<CPreRender*>(GetPreRenderer());
    pre->SetPictureSize(300, 200);
    std::unique_ptr<CThumbCtrl> view = MakeView(*packages, "package");
    // Finding the package's file waits for the database: the paint does not,
    // while the database is busy, and the picture comes when it is free.
    HoldCmd busy;
    ASSERT_TRUE(GetDBDispatch()->PostTail(busy));
    ASSERT_EQ(busy.started->Wait(kWaitMs), PPL_OK);
    std::thread freeLater([&busy] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        (void)busy.release->Set();
    });
    const auto paintStarted = std::chrono::steady_clock::now();
    view->SetRendererAndReload(pre);
    QCoreApplication::processEvents(); // the view lays its items out again and paints
    (void)Grab(*view);
    EXPECT_LT(std::chrono::steady_clock::now() - paintStarted, std::chrono::seconds(2));
    freeLater.join();
    const QRect cell = view->visualRect(view->model()->index(0, 0));
    // Unscaled, centred on the cell, 300 x 200 below the top margin.
    const QPoint centre(cell.left() + cell.width() / 2, cell.top() + 4 + 100);
    EXPECT_TRUE(PumpUntil([&] {
        return ThumbProfile::Near(Grab(*view).pixelColor(centre), ThumbProfile::kStoredColour);
    }));
    const QImage image = Grab(*view);
    EXPECT_TRUE(ThumbProfile::Near(image.pixelColor(centre + QPoint(149, 0)), ThumbProfile::kStoredColour));
    EXPECT_FALSE(ThumbProfile::Near(image.pixelColor(centre + QPoint(151 + 6, 0)), ThumbProfile::kStoredColour));
    EXPECT_EQ(GetPreRenderer()->GetQueuedCount(), 0u); // nothing asked for: it was drawn from its file
    EXPECT_EQ(thumb->GetImage(), nullptr);               // and not kept
    view.reset();
    packages.reset();
    std::filesystem::remove_all(folder);
}

TEST_F(ThumbCtrlTest, MouseKeysAndLoadingReachTheOwnersCallbacks)
{
    Open(3);
    std::vector<std::string> calls;
    using Item = CThumbCtrl::ItemCallback;
    const Item click = [](int data, void* user) { Note(user, "click " + std::to_string(data)); };
    const Item menu = [](int data, void* user) { Note(user, "menu " + std::to_string(data)); };
    const Item background = [](int data, void* user) { Note(user, "background " + std::to_string(data)); };
    const Item activate = [](int data, void* user) { Note(user, "activate " + std::to_string(data)); };
    m_view->SetClickCallback(click, &calls);
    m_view->SetItemMenuCallback(menu, &calls);
    m_view->SetBackgroundMenuCallback(background, &calls);
    m_view->SetActivateCallback(activate, &calls);
    m_view->SetKeyCallback(
        [](int zero, int key, int one, void* user) {
            Note(user, "key " + std::to_string(zero) + " " + std::to_string(key) + " " + std::to_string(one));
        },
        &calls);
    m_view->SetCollectionNotifyCallback([](void* user) { Note(user, "loaded"); }, &calls);
    QCoreApplication::processEvents();

    const QPoint onItem = PictureCentre(*m_view, 1);
    const QPoint empty(m_view->viewport()->width() - 5, m_view->viewport()->height() - 5);
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(at), QPointF(m_view->viewport()->mapToGlobal(at)), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(m_view->viewport(), &event);
    };
    const int second = m_view->GetItemParam(1);
    mouse(QEvent::MouseButtonPress, onItem, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, onItem, Qt::LeftButton);
    mouse(QEvent::MouseButtonPress, onItem, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, onItem, Qt::RightButton);
    mouse(QEvent::MouseButtonPress, empty, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, empty, Qt::RightButton);
    mouse(QEvent::MouseButtonDblClick, onItem, Qt::LeftButton);
    m_view->SelectById(second);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view.get(), &enter);
    QKeyEvent rename(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view.get(), &rename);
    m_profile->Collection().NotifyLoaded();
    ASSERT_TRUE(PumpUntil([&] { return !calls.empty() && calls.back() == "loaded"; }));

    const std::string id = std::to_string(second);
    EXPECT_EQ(calls, (std::vector<std::string>{"click " + id, "menu " + id, "background -1", "activate " + id,
                                                    "activate " + id, "key 0 113 1", "loaded"}));
}
