/*
 * Runs a thumbnail view over a real video and a real MP3 and checks that pictures decoded through
 * the media plug-in reach the screen. The fixture loads the plug-ins, writes the media files,
 * opens a session and fills a collection with one record per file. The test then paints the view,
 * which makes it ask for pictures, and pumps events until the decoded images sit on the thumb
 * objects and their colours show in a grab. Set-up and tear-down depend on order, because the
 * view, the session and the plug-ins use one another.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/PluginPictureService.h"
#include "imaging/UserSession.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbStyles.h"
#include "media/plugins/ComPluginManager.h"
#include "media/plugins/PluginContract.h"
#include "media/plugins/ShippedModules.h"
#include "platform/Registry.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/PngEncoder.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using namespace tulk::test;

namespace {

// An album of this computer holding a video and an MP3 with a cover, shown
// in a thumbnail view: nothing is stored for either, so the view's image
// dispatchers decode both through the media plug-in, loaded as the
// application loads it.
class MediaThumbnailsTest : public ::testing::Test {
protected:
    // Done once for the suite, before any widget is built: Qt needs its application object first.
    static void SetUpTestSuite()
    {
        TestApp();
        GetUiTheme().Init();
    }

    void SetUp() override
    {
        platform::RegistryReset();
        // The modules are registered first, since LoadAll loads what it finds under the plug-ins
        // key.
        ASSERT_TRUE(RegisterShippedModules(tulk::test::BuildPath("APP_MODULES")));
        ASSERT_EQ(GetComPluginManager()->LoadAll(kPluginsKey), platform::S_OK);
        // While this scope lives, m_plugins is the current picture decoder, the one the image
        // dispatchers reach.
        m_pluginsCurrent = std::make_unique<CurrentInstance<IPluginPictureDecoder>::Scope>(m_plugins);

        const std::filesystem::path media = m_home.path() / "media";
        std::filesystem::create_directories(m_home.path() / "profile");
        std::filesystem::create_directories(media);
        MediaFixtureSpec spec;
        spec.seconds = 2;
        spec.width = 320;
        spec.height = 240;
        std::string error;
        ASSERT_TRUE(WriteMediaFixture((media / "movie.mp4").string(), spec, &error)) << error;
        // The spec is used again for the MP3: the two seconds stay, while the width becomes 0 and
        // the audio codec changes. The cover is attached afterwards because it goes into a
        // finished file.
        spec.width = 0;
        spec.audioCodec = "libmp3lame";
        ASSERT_TRUE(WriteMediaFixture((media / "song.mp3").string(), spec, &error)) << error;
        ASSERT_TRUE(AttachMp3Cover((media / "song.mp3").string(), RedCoverPng(), "image/png"));

        m_session = CUserSession::Open((m_home.path() / "profile").string());
        ASSERT_NE(m_session, nullptr);
        m_collection.reset(CSelfManagedCollection::Create("mediaview"));
        std::string pathGuid;
        // The folder is passed with its trailing slash; the GUID that comes back ties both records
        // to it.
        ASSERT_TRUE(DB_GetPathGuid(media.string() + "/", pathGuid));
        AddFile(pathGuid, "F0000000000000000000000000000001", "movie.mp4", kContentTypeVideo);
        AddFile(pathGuid, "F0000000000000000000000000000002", "song.mp3", kContentTypeAudio);
        // Lets the database work started above finish, so the test begins with an idle dispatcher.
        ASSERT_TRUE(WaitForDatabaseIdle());
    }

    void TearDown() override
    {
        // Released in the reverse of the order of creation. The view goes first because it was
        // given a bare pointer to the collection, and the decoder scope ends before the plug-in
        // manager is destroyed.
        m_view.reset();
        m_collection.reset();
        m_session.reset();
        m_pluginsCurrent.reset();
        DestroyComPluginManager();
        platform::RegistryReset();
    }

    // Returns a flat red 60 x 40 picture as PNG bytes. It is smaller than the thumbnail box, so
    // the test can tell a cover kept at its own size from one scaled to fit.
    static std::vector<std::uint8_t> RedCoverPng()
    {
        Bitmap32 cover;
        EXPECT_TRUE(cover.Create(60, 40));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                std::uint8_t* const pixel = cover.Pixel(x, y);
                pixel[0] = 0x20; // blue
                pixel[1] = 0x30;
                pixel[2] = 0xE0; // red
            }
        std::size_t size = 0;
        const MallocBytes png = PngEncoder().Encode(cover, size);
        const auto* bytes = static_cast<const std::uint8_t*>(png.get());
        // The vector copies the bytes while png still owns them; the encoder's buffer is freed on
        // return.
        return {bytes, bytes + size};
    }

    // Adds one file to the collection without writing a database row for it. The media file must
    // exist already, as its size is read from disk. The record is handed to the thumb and the
    // thumb to the collection, so neither is deleted here.
    void AddFile(const std::string& pathGuid, const std::string& key, const std::string& name, const char* kind)
    {
        auto* const thumb = new CLiveThumbObject(key.c_str());
        auto* const record = new CT_FileInfo;
        record->FileGUID.SetValue(key);
        record->PathGUID.SetValue(pathGuid);
        record->Name.SetValue(name);
        record->ContentTypeFlag.SetValue(kind);
        record->IsLocalFile.SetValue(1);
        record->Size.SetValue(static_cast<std::int64_t>(std::filesystem::file_size(m_home.path() / "media" / name)));
        record->Date.SetValue("20261212 10:00:00");
        thumb->SetFileRecord(record);
        m_collection->AddObject(thumb);
    }

    // Goes from a row of the view through its item parameter, which is the object's id, to the
    // object in the collection. The index must be that of a present item, and the pointer is good
    // only while the collection holds the object.
    CLiveThumbObject* Thumb(int index)
    {
        CLiveObject* object = nullptr;
        EXPECT_TRUE(m_collection->GetObjectById(m_view->GetItemParam(index), &object));
        object->Release(); // the collection keeps it
        return static_cast<CLiveThumbObject*>(object);
    }

    // The colour at the centre of an item's picture.
    QColor PictureColour(const QImage& grab, int index)
    {
        // The item's rectangle is in viewport coordinates, so the grab must be of the viewport and
        // taken at the same scroll position. The offset suits the medium renderer's layout.
        const QRect item = m_view->visualRect(m_view->model()->index(index, 0));
        return grab.pixelColor(item.topLeft() + QPoint(60, 54));
    }

    // Members are destroyed from the last to the first, so the temporary home outlives what was
    // opened inside it, and the picture service outlives its scope.
    TempHome m_home;
    PluginPictureService m_plugins;
    std::unique_ptr<CurrentInstance<IPluginPictureDecoder>::Scope> m_pluginsCurrent;
    std::unique_ptr<CUserSession> m_session;
    std::unique_ptr<CSelfManagedCollection> m_collection;
    std::unique_ptr<CThumbCtrl> m_view;
};

} // namespace

TEST_F(MediaThumbnailsTest, AVideoShowsAFrameAndAnMp3ItsCoverDecodedByTheImageDispatchers)
{
    m_view = std::make_unique<CThumbCtrl>(1);
    m_view->resize(600, 300);
    ASSERT_TRUE(m_view->Init("mediaview", GetMediumRenderer(), GetImageDispatch(), m_collection.get(),
                             GetDBDispatch(), dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache())));
    m_view->show();
    ASSERT_TRUE(PumpUntil([&] { return m_view->GetItemCount() == 2; }));
    (void)m_view->viewport()->grab(); // painting asks for the visible pictures

    // The order of the two rows is not assumed: the key of row 0 tells which file it holds, and
    // the other row is 1 minus that.
    const int movie = std::string(Thumb(0)->GetKey().text) == "F0000000000000000000000000000001" ? 0 : 1;
    const int song = 1 - movie;
    // The pictures arrive through events, so the wait has to pump the loop rather than just sleep.
    ASSERT_TRUE(PumpUntil([&] { return Thumb(movie)->GetImage() && Thumb(song)->GetImage(); }));
    // The frame keeps the video's proportions inside the thumbnail box; the
    // cover comes at its own, smaller size.
    EXPECT_EQ(Thumb(movie)->GetImage()->GetWidth(), 96);
    EXPECT_EQ(Thumb(movie)->GetImage()->GetHeight(), 72);
    EXPECT_EQ(Thumb(song)->GetImage()->GetWidth(), 60);
    EXPECT_EQ(Thumb(song)->GetImage()->GetHeight(), 40);

    // An image on the object does not mean it has been painted, so the view is grabbed again until
    // both colours show. The cover was written with red 224 and blue 32, which leaves room on
    // either side of the limits 200 and 70 for small shifts in drawing.
    ASSERT_TRUE(PumpUntil([&] {
        const QImage grab = m_view->viewport()->grab().toImage();
        const QColor frame = PictureColour(grab, movie);
        const QColor cover = PictureColour(grab, song);
        // A fixture frame is a flat dark grey; the cover is red.
        return frame.green() < 30 && std::abs(frame.red() - frame.blue()) < 8 && cover.red() > 200 &&
               cover.blue() < 70;
    }));
}
