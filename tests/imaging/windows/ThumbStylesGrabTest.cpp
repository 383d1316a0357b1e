#include "core/live/LiveImageDescriptor.h"
#include "core/settings/LiveOption.h"
#include "core/threads/ThreadRole.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/ThumbnailComposer.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbRenderAlbum.h"
#include "imaging/windows/ThumbRenderDetail.h"
#include "imaging/windows/ThumbRenderers.h"
#include "imaging/windows/ThumbStyles.h"
#include "tests/imaging/windows/ThumbProfile.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kAlbum = "A1BUM000000000000000000000000001";

// The leftmost column in [from, to) of the rows [top, bottom) whose pixel is
// not the white background; -1 when there is none.
int LeftmostInk(const QImage& image, int from, int to, int top, int bottom)
{
    for (int x = from; x < to && x < image.width(); ++x)
        for (int y = top; y < bottom && y < image.height(); ++y)
            if (image.pixelColor(x, y) != QColor(255, 255, 255))
                return x;
    return -1;
}

// Fixture items of every kind, in a real profile: a stored picture, a video
// waiting for its transcoded copy, an audio file, a picture decoded from its
// file, an undecodable file, an item of another member (pending), the parent
// album and a sub-album holding two of the pictures.
class ThumbStylesGrabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestApp();
        GetUiTheme().Init();
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_profile.IsReady());
        CBaseCollection& files = m_profile.Collection();
        std::vector<CLiveObject*> objects;
        files.GetObjects(objects);
        const auto record = [&](std::size_t n) { return static_cast<CLiveThumbObject*>(objects[n])->GetFileRecord(); };
        record(0)->Name.SetValue("Beach at noon.jpg");
        record(0)->Description.SetValue("Stored thumbnail");
        record(0)->ResX.SetValue(640);
        record(0)->ResY.SetValue(480);
        record(2)->ContentTypeFlag.SetValue("0003");
        record(2)->DecodeState.SetValue(1);
        record(2)->Name.SetValue("Waves.avi");
        record(4)->ContentTypeFlag.SetValue("0002");
        record(4)->Name.SetValue("Song.mp3");
        record(3)->DecodeState.SetValue(4);
        record(3)->Name.SetValue("Broken.jpg");
        record(5)->IsLocalFile.SetValue(0);
        record(5)->Name.SetValue("Friend's picture.jpg");
        ReleaseLiveObjects(objects);

        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(kAlbum);
        album.AlbumName.SetValue("Holidays");
        album.AlbumDescription.SetValue("Sea and sand");
        album.AlbumTypeFlag.SetValue("0002");
        album.AlbumRatingFlag.SetValue("0001");
        album.AlbumLastUpdateDate.SetValue("20261212 10:00:00");
        ASSERT_EQ(DB_AddRecord(&album), 1);
        for (int n : {0, 6}) {
            CT_AlbumToFiles link;
            link.AlbumGUID.SetValue(kAlbum);
            link.FileGUID.SetValue(ThumbProfile::KeyOf(n));
            ASSERT_EQ(DB_AddRecord(&link), 1);
        }
        for (const char* type : {"ALUP", "ALDN"}) {
            auto* const navigation = new CLiveThumbObject(type == std::string("ALUP") ? "UP" : kAlbum.c_str());
            auto* const navRecord = new CT_FileInfo;
            navRecord->FileGUID.SetValue(kAlbum);
            navRecord->Name.SetValue(type == std::string("ALUP") ? "Up" : "Holidays");
            navRecord->ContentTypeFlag.SetValue(type);
            navigation->SetFileRecord(navRecord);
            files.AddObject(navigation);
        }
        auto* const albumObject = new CLiveAlbumObject(kAlbum.c_str());
        auto* const albumRecord = new CT_AlbumInfo;
        (void)album.CopyTo(*albumRecord);
        albumObject->AttachRecord(albumRecord);
        m_albums->AddObject(albumObject);
    }

    // The view's picture once every thumbnail has come.
    QImage Show(CRenderBase* renderer, CBaseCollection& collection, int width, int height)
    {
        CThumbCtrl view(1);
        view.resize(width, height);
        EXPECT_TRUE(view.Init("styles", renderer, GetImageDispatch(), &collection, GetDBDispatch(),
                              dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache())));
        view.show();
        EXPECT_TRUE(PumpUntil([&] { return view.GetItemCount() == collection.GetCount(); }));
        for (int round = 0; round < 3; ++round) {
            (void)view.viewport()->grab();
            QCoreApplication::processEvents();
            EXPECT_TRUE(WaitForDatabaseIdle());
            EXPECT_TRUE(SyncImageDispatch());
            EXPECT_TRUE(WaitForDatabaseIdle());
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(PumpUntil([&] { return !renderer->IsEnlarging(); }));
        const QImage image = view.viewport()->grab().toImage();
        view.DetachCollection();
        return image;
    }

    ThumbProfile m_profile{8};
    std::unique_ptr<CSelfManagedCollection> m_albums{CSelfManagedCollection::Create("albums")};
};

} // namespace

TEST_F(ThumbStylesGrabTest, SevenRenderersDrawTheFixtureItems)
{
    struct Style {
        const char* name;
        CRenderBase* renderer;
        CBaseCollection* collection;
        int height;
    };
    auto* const pre = static_cast<CPreRender*>(GetPreRenderer());
    pre->SetPictureSize(96, 96);
    const Style styles[] = {
        {"CThumbRenderSmall", GetSmallRenderer(), &m_profile.Collection(), 100},
        {"CThumbRenderMedium", GetMediumRenderer(), &m_profile.Collection(), 300},
        {"CThumbRenderLarge", GetLargeRenderer(), &m_profile.Collection(), 360},
        {"CThumbRenderHuge", GetHugeRenderer(), &m_profile.Collection(), 500},
        {"CThumbRenderAlbum", GetAlbumListRenderer(), m_albums.get(), 140},
        {"CThumbRenderDetail", GetDetailRenderer(), &m_profile.Collection(), 240},
        {"CPreRender", pre, &m_profile.Collection(), 240},
    };
    std::vector<QImage> grabs;
    for (const Style& style : styles)
        grabs.push_back(Show(style.renderer, *style.collection, 1000, style.height));

    // The list styles put their texts at their fixed columns.
    const QImage& album = grabs[4];
    EXPECT_NE(LeftmostInk(album, 0, 286, 10, 90), -1); // the strip
    const int albumText = LeftmostInk(album, 287, 700, 8, 90);
    EXPECT_GE(albumText, CThumbRenderAlbum::kTextLeft);
    EXPECT_LE(albumText, CThumbRenderAlbum::kTextLeft + 3);
    const QImage& detail = grabs[5];
    EXPECT_NE(LeftmostInk(detail, 0, 116, 0, 100), -1); // the picture
    const int detailText = LeftmostInk(detail, 116, 700, 0, 100);
    EXPECT_GE(detailText, CThumbRenderDetail::kTextLeft);
    EXPECT_LE(detailText, CThumbRenderDetail::kTextLeft + 3);

    // One picture of them all for people to look at.
    int height = 0;
    for (const QImage& grab : grabs)
        height += grab.height() + 24;
    QImage sheet(1000, height, QImage::Format_RGB32);
    sheet.fill(QColor(90, 90, 90));
    {
        QPainter dc(&sheet);
        int y = 0;
        for (std::size_t i = 0; i < grabs.size(); ++i) {
            dc.setPen(Qt::white);
            dc.drawText(QRect(6, y, 600, 24), Qt::AlignVCenter, QString::fromLatin1(styles[i].name));
            dc.drawImage(QPoint(0, y + 24), grabs[i]);
            y += grabs[i].height() + 24;
        }
    }
    EXPECT_TRUE(sheet.save(QString::fromUtf8(tulk::test::BuildPath("BUILD_DIR")) + QStringLiteral("/thumb-styles.png")));
}

// What the album list and a medium list draw of one album, its strip and
// its sub-album cover, goes to the session's image cache, each under the
// album's GUID at its own size: the strip drawn first is never taken for the
// 96 x 96 cover.
TEST_F(ThumbStylesGrabTest, StripAndCoverAreCachedAsVariantsOfTheirOwn)
{
    (void)Show(GetAlbumListRenderer(), *m_albums, 1000, 140);
    (void)Show(GetMediumRenderer(), m_profile.Collection(), 1000, 300);
    auto* const cache = dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache());
    ASSERT_NE(cache, nullptr);
    const auto variant = [](int width, int height) {
        CLiveImageDescriptor descriptor;
        descriptor.SetFileGuidText(kAlbum);
        descriptor.SetRequestedSize(width, height);
        descriptor.SetRotation(0);
        descriptor.SetTransformGuidText(std::string(32, '0'));
        return descriptor;
    };
    CLiveImageObject* const strip = cache->Lookup(variant(kStripWidth, kStripHeight));
    ASSERT_NE(strip, nullptr) << "the album list's strip is cached";
    EXPECT_EQ(strip->GetWidth(), kStripWidth);
    EXPECT_EQ(strip->GetHeight(), kStripHeight);
    CLiveImageObject* const cover = cache->Lookup(variant(96, 96));
    ASSERT_NE(cover, nullptr) << "the medium list's cover is cached";
    EXPECT_EQ(cover->GetWidth(), 96) << "the 96 x 96 variant is the cover, not the strip";
    EXPECT_EQ(cover->GetHeight(), 96);
}

// A sub-album's cover is composed on the picture dispatcher, never while a
// view paints: while that thread is held the view draws the item without
// it, and draws the cover, with the album's thumbnails, once it comes.
TEST_F(ThumbStylesGrabTest, ASubAlbumsCoverIsComposedOffThePaintAndDrawnWhenItComes)
{
    const std::unique_ptr<CSelfManagedCollection> covers{CSelfManagedCollection::Create("covers")};
    auto* const item = new CLiveThumbObject(kAlbum.c_str());
    auto* const record = new CT_FileInfo;
    record->FileGUID.SetValue(kAlbum);
    record->Name.SetValue("Holidays");
    record->ContentTypeFlag.SetValue("ALDN");
    item->SetFileRecord(record);
    covers->AddObject(item);
    const auto showsStoredThumbnail = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (ThumbProfile::Near(image.pixelColor(x, y), ThumbProfile::kStoredColour))
                    return true;
        return false;
    };

    HoldCmd hold;
    ASSERT_TRUE(GetImageDispatch()->PostTail(hold));
    ASSERT_EQ(hold.started->Wait(kWaitMs), PPL_OK);
    const std::unique_ptr<CRenderBase> renderer = CreateThumbRenderer(GetUiTheme(), kThumbStyleMedium);
    CThumbCtrl view(1);
    view.resize(400, 300);
    ASSERT_TRUE(view.Init("covers", renderer.get(), GetImageDispatch(), covers.get(), GetDBDispatch(),
                          dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache())));
    view.show();
    ASSERT_TRUE(PumpUntil([&] { return view.GetItemCount() == 1; }));
    EXPECT_FALSE(showsStoredThumbnail(view.viewport()->grab().toImage())) << "no cover while it is composed";

    (void)hold.release->Set();
    EXPECT_TRUE(PumpUntil([&] { return showsStoredThumbnail(view.viewport()->grab().toImage()); }));
    view.DetachCollection();
}

// The album list draws the strip when it is composed on the picture
// dispatcher and the file count when the database answers: the paint asks
// for both and waits for neither, even while another command holds the
// database.
// The rating shown is the top-level album's, which takes a walk up the album
// tree: the first paint of an album draws without it while the database is
// busy, and the status line comes with the file count.
TEST_F(ThumbStylesGrabTest, AnAlbumListsFirstPaintDoesNotWaitForTheDatabase)
{
    const ThreadRoleScope ui(ThreadRole::Ui);
    const std::unique_ptr<CRenderBase> renderer = CreateThumbRenderer(GetUiTheme(), kThumbStyleAlbumList);
    HoldCmd gate;
    ASSERT_TRUE(GetDBDispatch()->PostTail(gate));
    ASSERT_EQ(gate.started->Wait(kWaitMs), PPL_OK);
    std::promise<void> painted;
    std::atomic<bool> letGo{false};
    std::thread backstop([&gate, &letGo, done = painted.get_future()] {
        letGo = done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout;
        gate.release->Set();
    });
    CThumbCtrl view(1);
    view.resize(1000, 140);
    ASSERT_TRUE(view.Init("albums", renderer.get(), GetImageDispatch(), m_albums.get(), GetDBDispatch(),
                          dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache())));
    view.show();
    EXPECT_TRUE(PumpUntil([&] { return view.GetItemCount() == 1; }));
    const QImage first = view.viewport()->grab().toImage();
    EXPECT_FALSE(letGo) << "the paint waited for the database";
    painted.set_value();
    backstop.join();
    EXPECT_NE(LeftmostInk(first, 287, 700, 8, 90), -1) << "the name is drawn at once";

    EXPECT_TRUE(PumpUntil([&] {
        const QImage now = view.viewport()->grab().toImage();
        for (int y = 0; y < now.height(); ++y)
            for (int x = CThumbRenderAlbum::kTextLeft; x < now.width(); ++x)
                if (now.pixel(x, y) != first.pixel(x, y))
                    return true;
        return false;
    })) << "the status line and the count come";
    view.DetachCollection();
}

TEST_F(ThumbStylesGrabTest, AlbumListDrawsTheStripAndTheFileCountWhenTheyCome)
{
    const ThreadRoleScope ui(ThreadRole::Ui);
    const std::unique_ptr<CRenderBase> renderer = CreateThumbRenderer(GetUiTheme(), kThumbStyleAlbumList);
    CThumbCtrl view(1);
    view.resize(1000, 140);
    ASSERT_TRUE(view.Init("albums", renderer.get(), GetImageDispatch(), m_albums.get(), GetDBDispatch(),
                          dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache())));
    view.show();
    ASSERT_TRUE(PumpUntil([&] { return view.GetItemCount() == 1; }));
    const QImage asked = view.viewport()->grab().toImage();
    EXPECT_NE(LeftmostInk(asked, 287, 700, 8, 90), -1) << "the texts are drawn at once";

    HoldCmd gate;
    ASSERT_TRUE(GetDBDispatch()->PostTail(gate));
    ASSERT_EQ(gate.started->Wait(kWaitMs), PPL_OK);
    // A paint that waited for the database would be let go only by this.
    std::promise<void> painted;
    std::atomic<bool> letGo{false};
    std::thread backstop([&gate, &letGo, done = painted.get_future()] {
        letGo = done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout;
        gate.release->Set();
    });
    QCoreApplication::processEvents(); // the count is asked for behind the gate
    (void)view.viewport()->grab();
    EXPECT_FALSE(letGo) << "the paint waited for the database";
    painted.set_value();
    backstop.join();

    // The text column changes only by the count's line.
    const auto countCame = [&asked](const QImage& now) {
        for (int y = 0; y < now.height(); ++y)
            for (int x = CThumbRenderAlbum::kTextLeft; x < now.width(); ++x)
                if (now.pixel(x, y) != asked.pixel(x, y))
                    return true;
        return false;
    };
    QImage answered;
    EXPECT_TRUE(PumpUntil([&] {
        answered = view.viewport()->grab().toImage();
        return LeftmostInk(answered, 0, 286, 10, 90) != -1 && countCame(answered);
    })) << "the strip and the count come";
    view.DetachCollection();
}
