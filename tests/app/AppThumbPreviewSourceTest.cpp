/*
 * Runs CAppThumbPreviewSource against a working database, picture dispatcher and image cache, from
 * a request for a thumbnail to the pixels a window paints. A request goes to the dispatcher's
 * thread and its answer comes back through the Qt event loop, so the tests pump events until it
 * arrives, or drain both sides before they claim that nothing came. Pictures of other members'
 * files go through IRemoteThumbRequester instead; the tests hold such a batch and finish it by
 * hand with EndPull. The dispatcher, cache and collection manager are reached as current
 * instances, which the fixture publishes for the length of each test.
 */
#include "app/AppThumbPreviewSource.h"
#include "app/services/ItemViewerOpener.h"
#include "app/services/windows/StaticThumbPreview.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "platform/image/Bitmap32.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/HoldCmd.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/windows/CommentDlg.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kAlbum(32, 'A');
// The GUIDs run beach, Anchor, cliff, as does the order of adding, while the names sort as Anchor,
// beach, cliff. A listing by GUID or by insertion therefore cannot pass for one by name.
const std::string kBeach = "F0000000000000000000000000000001";
const std::string kAnchor = "F0000000000000000000000000000002";
const std::string kCliff = "F0000000000000000000000000000003";

// The session's pulls of other members' pictures, holding what they are asked.
class HeldPulls : public IRemoteThumbRequester {
public:
    // Keeping the batch leaves the pull open until a test ends it, which lets the test look at the
    // window, or destroy it, in between.
    void RequestRemoteThumbs(Batch batch) override { batches.push_back(std::move(batch)); }
    std::vector<Batch> batches;
};

class RecordingViewer : public IItemViewerOpener {
public:
    void OpenItemViewer(QWidget* /*parent*/, const std::string& fileGuid) override { opened.push_back(fileGuid); }
    // Records nothing, since the double click is expected to arrive through the single-file call
    // above.
    void OpenItemViewerForList(QWidget* /*parent*/, const std::vector<std::string>& /*fileGuids*/) override {}
    std::vector<std::string> opened;
};

// A profile's local album of three files listed out of name order: "beach"
// with a red 96 x 72 thumbnail turned a quarter, "Anchor" with a blue one,
// "cliff" with none and no folder to make one from; the session's image
// cache and collection manager.
class AppThumbPreviewSourceTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        DispatchFixture::SetUp();
        ASSERT_TRUE(m_images.Start());
        AddTopLevelAlbum(kAlbum, "Coast", "0002");
        AddFile(kBeach, "beach.jpg", 90, Qt::red);
        AddFile(kAnchor, "Anchor.jpg", 0, Qt::blue);
        AddFile(kCliff, "cliff.jpg", 0, std::nullopt);
        ASSERT_TRUE(WaitForDatabaseIdle()); // the thumbnails are stored by queued commands
    }
    // Stores the file's record, its link to kAlbum and, when a colour is given, a thumbnail. A
    // failed ASSERT leaves this function alone, so SetUp still goes on to the next file.
    static void AddFile(const std::string& guid, const std::string& name, int rotation,
                        std::optional<Qt::GlobalColor> thumbnail)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.Name.SetValue(name);
        file.Rotation.SetValue(rotation);
        ASSERT_EQ(DB_AddRecord(&file), 1);
        CT_AlbumToFiles link;
        link.AlbumGUID.SetValue(kAlbum);
        link.FileGUID.SetValue(guid);
        ASSERT_EQ(DB_AddRecord(&link), 1);
        if (thumbnail)
            StoreThumbnail(guid, ThumbnailJpeg(*thumbnail));
    }
    // A 96 x 72 thumbnail of one colour.
    static std::vector<std::uint8_t> ThumbnailJpeg(Qt::GlobalColor colourName)
    {
        Bitmap32 bitmap;
        EXPECT_TRUE(bitmap.Create(96, 72));
        const QColor colour(colourName);
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 96; ++x) {
                // The bytes of a pixel go in as blue, green, red. In the opposite order the red
                // beach and the blue Anchor would change places, and those colours are how the
                // tests tell the files apart.
                std::uint8_t* const pixel = bitmap.Pixel(x, y);
                pixel[0] = static_cast<std::uint8_t>(colour.blue());
                pixel[1] = static_cast<std::uint8_t>(colour.green());
                pixel[2] = static_cast<std::uint8_t>(colour.red());
            }
        std::size_t length = 0;
        // The encoder's buffer belongs to the MallocBytes and is released on return, so the bytes
        // are copied into the vector that is handed back.
        const MallocBytes jpeg = CLiveImageEncoder().EncodeBaselineJpeg(bitmap, length, 90);
        const auto* const bytes = static_cast<const std::uint8_t*>(jpeg.get());
        return {bytes, bytes + length};
    }
    static void StoreThumbnail(const std::string& guid, const std::vector<std::uint8_t>& jpeg)
    {
        CT_FileGUIDToThumbnail row;
        row.FileGUID.SetValue(guid);
        ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&row, jpeg.data(), static_cast<int>(jpeg.size())));
    }
    // The end of a pull of the batch's one file, as the transfers end it:
    // the picture in the cache, stored as the file's thumbnail, shown on the item.
    void EndPull(IRemoteThumbRequester::Batch& batch, Qt::GlobalColor colour)
    {
        const std::vector<std::uint8_t> jpeg = ThumbnailJpeg(colour);
        // A vector cannot give up its storage, so the picture is copied into a malloc block, which
        // goes to WrapPulledJpeg and is not touched here again.
        void* const bytes = std::malloc(jpeg.size());
        ASSERT_NE(bytes, nullptr);
        std::memcpy(bytes, jpeg.data(), jpeg.size());
        std::unique_ptr<CLiveImageObject> image =
            CLiveImageDecoder().WrapPulledJpeg(bytes, static_cast<int>(jpeg.size()), 96, 96);
        ASSERT_TRUE(image);
        // Works on a copy, so the decoded picture's size is filled in for the cache without
        // altering the batch.
        CLiveImageDescriptor descriptor = batch.descriptors.front();
        descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
        // The size was read above because the image is moved away here; from now on the picture is
        // reached through the pointer the cache returns.
        CLiveImageObject* const cached = m_cache.Add(descriptor, std::move(image));
        CLiveThumbObject& item = *batch.objects.front();
        // The store is asked for ahead of ShowImage, so the thumbnail is on its way into the
        // database before anyone hears that the pull has ended.
        StoreThumbnail(item.GetFileRecord()->FileGUID.GetValue(), jpeg);
        item.ShowImage(cached, batch.collection);
    }
    void TearDown() override
    {
        // Reverses SetUp: the picture dispatcher is stopped while the database beneath it is still
        // there, and then the base fixture is taken down.
        DispatchStop(&m_images);
        DispatchFixture::TearDown();
    }
    // JPEG is lossy, so each channel may be off by up to 39: a shown 230, 10, 5 still counts as
    // red, whose channels are 255, 0, 0. Red, green and blue differ from one another by 255 in two
    // channels, so the tolerance cannot confuse them.
    static bool IsNear(QColor shown, Qt::GlobalColor expected)
    {
        const QColor want(expected);
        return std::abs(shown.red() - want.red()) < 40 && std::abs(shown.green() - want.green()) < 40
               && std::abs(shown.blue() - want.blue()) < 40;
    }

    // Asks for a thumbnail as a window does and waits for the answer.
    std::optional<QImage> AskThumbnail(const std::string& key)
    {
        QObject receiver;
        // The outer optional says whether the callback has run, the inner one whether it brought a
        // picture. A file without a thumbnail and a timeout both return nullopt, but the timeout
        // also fails the EXPECT below.
        std::optional<std::optional<QImage>> answer;
        m_source.Thumbnail(key, receiver, [&answer](std::optional<QImage> picture) { answer = std::move(picture); });
        EXPECT_TRUE(PumpUntil([&] { return answer.has_value(); }));
        return answer ? *answer : std::nullopt;
    }
    // Holds the picture dispatcher's thread until the hold is released.
    void HoldPictures(HoldCmd& hold)
    {
        ASSERT_TRUE(m_images.PostTail(hold));
        // Returning only once the hold has started means the thread is known to be busy, so
        // pictures asked for afterwards have to wait. The caller has to set hold.release to let
        // them through.
        ASSERT_EQ(hold.started->Wait(kWaitMs), PPL_OK);
    }

    // The order of these members matters: each Scope follows the object it publishes and is
    // therefore destroyed before it, and m_source, which uses them, comes last and goes first.
    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent {m_cache};
    ImageDispatch m_images;
    CurrentInstance<ImageDispatch>::Scope m_imagesCurrent {m_images};
    CLiveCollectionManager m_collections;
    CurrentInstance<CLiveCollectionManager>::Scope m_collectionsCurrent {m_collections};
    RecordingViewer m_viewer;
    CAppThumbPreviewSource m_source {m_viewer};
};

TEST_F(AppThumbPreviewSourceTest, AnAlbumsFilesComeInNameOrderWithTheirThumbnailsTurnedAsStored)
{
    // The cliff is listed although it has no thumbnail; that it lacks one shows only when its
    // picture is asked for.
    EXPECT_EQ(m_source.AlbumFileKeys(kAlbum), (std::vector<std::string>{kAnchor, kBeach, kCliff}));
    EXPECT_TRUE(m_source.AlbumFileKeys(std::string(32, 'B')).empty());

    const std::optional<QImage> beach = AskThumbnail(kBeach);
    ASSERT_TRUE(beach);
    // The stored picture is 96 x 72 and the record's rotation is 90, so width and height change
    // places. The pixel read next, 36, 48, is the middle of the turned picture.
    EXPECT_EQ(beach->size(), QSize(72, 96)) << "a quarter turn";
    EXPECT_TRUE(IsNear(beach->pixelColor(36, 48), Qt::red));
    const std::optional<QImage> anchor = AskThumbnail(kAnchor);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->size(), QSize(96, 72));
    EXPECT_FALSE(AskThumbnail(kCliff)) << "no folder to make it from";
    EXPECT_FALSE(AskThumbnail(std::string(32, 'E'))) << "no record";

    int told = 0;
    {
        // The receiver dies straight after asking, while its answer may still be under way.
        // Syncing the dispatcher and then running the events gives a stray callback its chance to
        // arrive before the count is read.
        QObject window;
        m_source.Thumbnail(kAnchor, window, [&told](std::optional<QImage>) { ++told; });
    }
    ASSERT_TRUE(SyncImageDispatch());
    QApplication::processEvents();
    EXPECT_EQ(told, 0) << "a window that went hears nothing";
}

// The comment window's picture is found and decoded on the picture
// dispatcher's thread, never on the window's: while that thread is held the
// window shows none, and shows it, turned, once it is let go.
TEST_F(AppThumbPreviewSourceTest, TheCommentWindowsThumbnailIsDecodedOffItsThread)
{
    CT_FileInfo file;
    ASSERT_TRUE(DB_GetFileInfo(kBeach, &file));
    // The dialog is not handed a source, so this one is made current for it to find.
    const CurrentInstance<IThumbPreviewSource>::Scope previews(m_source);
    HoldCmd hold;
    // The thread is held before the dialog exists, so a picture request made by InitDialog or show
    // cannot slip through first.
    HoldPictures(hold);
    CCommentDlg dialog;
    dialog.SetFileRecord(&file);
    dialog.InitDialog();
    dialog.show();
    auto* const cell = dynamic_cast<CRoundPicture*>(GetDlgItem(dialog, CCommentDlg::kPicture));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(WaitForDatabaseIdle()); // the file's record is read meanwhile
    QApplication::processEvents();
    // The database and the event queue have been drained by now, so a picture obtained without the
    // held thread would already be in the cell.
    EXPECT_EQ(cell->GetPicture(), nullptr);

    (void)hold.release->Set();
    ASSERT_TRUE(PumpUntil([&] { return cell->GetPicture() != nullptr; }));
    EXPECT_EQ(cell->GetPicture()->size(), QSize(72, 96)) << "turned as the file is";
    // Grabbing the cell makes it paint, so this checks what is drawn and not just the picture it
    // was given.
    const QImage painted = cell->grab().toImage();
    EXPECT_TRUE(IsNear(painted.pixelColor(painted.width() / 2, painted.height() / 2), Qt::red));
}

TEST_F(AppThumbPreviewSourceTest, ALocalAlbumsPreviewPaintsAndADoubleClickOpensTheViewer)
{
    CStaticThumbPreview preview(GetUiTheme(), m_source);
    preview.resize(420, 130);
    preview.SetGrid(4, 2, 2, 4);
    preview.show();
    preview.SetAlbum(kAlbum);
    // The cells follow name order: 0 is Anchor, 1 is beach and 2 is cliff.
    CRoundPicture& anchor = *preview.Cells()[0];
    ASSERT_TRUE(PumpUntil([&] { return anchor.GetPicture() != nullptr && preview.Cells()[1]->GetPicture() != nullptr; }));
    // The first two pictures have arrived, but that alone says nothing of the third. Syncing the
    // dispatcher and running the events lets a late one land before cell 2 is found empty.
    ASSERT_TRUE(SyncImageDispatch());
    QApplication::processEvents();
    EXPECT_EQ(preview.Cells()[2]->GetPicture(), nullptr) << "the cliff has no thumbnail";

    const QImage painted = anchor.grab().toImage();
    EXPECT_TRUE(IsNear(painted.pixelColor(painted.width() / 2, painted.height() / 2), Qt::blue));
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the viewer's record can be read at once.
    QApplication::sendEvent(preview.Cells()[1].get(), &click);
    EXPECT_EQ(m_viewer.opened, std::vector<std::string>{kBeach});
}

// A contact's file whose thumbnail was never pulled: the comment window
// shows an empty picture, asks the owner, and shows the thumbnail once the
// pull has put it in the cache and stored it.
TEST_F(AppThumbPreviewSourceTest, TheCommentWindowShowsAContactsThumbnailWhenItsPullEnds)
{
    const std::string dune = "F0000000000000000000000000000004";
    CT_FileInfo file;
    file.FileGUID.SetValue(dune);
    file.Name.SetValue("dune.jpg");
    // The file has an owner and no stored thumbnail, which is the case in which the window has to
    // ask someone else for it. The rotation of 90 turns the 96 x 72 picture pulled later into 72 x
    // 96.
    file.OwnerClientGUID.SetValue(std::string(32, 'B'));
    file.Rotation.SetValue(90);
    ASSERT_EQ(DB_AddRecord(&file), 1);
    HeldPulls pulls;
    const CurrentInstance<IRemoteThumbRequester>::Scope pullsCurrent(pulls);
    const CurrentInstance<IThumbPreviewSource>::Scope previews(m_source);

    CCommentDlg dialog;
    dialog.SetFileRecord(&file);
    dialog.InitDialog();
    dialog.show();
    auto* const cell = dynamic_cast<CRoundPicture*>(GetDlgItem(dialog, CCommentDlg::kPicture));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetPicture(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !pulls.batches.empty(); })) << "the owner is asked";
    ASSERT_EQ(pulls.batches.size(), 1u);
    // The reference holds as long as no second batch arrives, since a growing vector may move its
    // elements.
    IRemoteThumbRequester::Batch& batch = pulls.batches.front();
    ASSERT_EQ(batch.objects.size(), 1u);
    EXPECT_EQ(batch.objects.front()->GetFileRecord()->FileGUID.GetValue(), dune);

    EndPull(batch, Qt::green);
    // The picture reaches the cell through the window's events, so the condition runs them each
    // time before it looks.
    ASSERT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return cell->GetPicture() != nullptr;
    }));
    EXPECT_EQ(cell->GetPicture()->size(), QSize(72, 96)) << "turned as the file is";
    const QImage painted = cell->grab().toImage();
    EXPECT_TRUE(IsNear(painted.pixelColor(painted.width() / 2, painted.height() / 2), Qt::green));
}

TEST_F(AppThumbPreviewSourceTest, NobodyIsAskedForAFileOfThisComputerOrWithoutPulls)
{
    HeldPulls pulls;
    QObject receiver;
    // The cliff qualifies for a pull, as the last call of this test shows, so having no requester
    // is the one thing that stops it here. The receiver's children are checked because no batch
    // list could show a pull begun without a requester.
    m_source.PullThumbnail(kCliff, receiver, [](const QImage&) {});
    EXPECT_TRUE(receiver.children().isEmpty()) << "no pulls in the session";
    const CurrentInstance<IRemoteThumbRequester>::Scope pullsCurrent(pulls);
    CT_FileInfo local;
    local.FileGUID.SetValue(std::string(32, '7'));
    local.IsLocalFile.Set(true);
    ASSERT_EQ(DB_AddRecord(&local), 1);
    m_source.PullThumbnail(std::string(32, '7'), receiver, [](const QImage&) {});
    m_source.PullThumbnail(std::string(32, '9'), receiver, [](const QImage&) {});
    EXPECT_TRUE(pulls.batches.empty()) << "a local file or one without a record";
    // The counter-check: the cliff has a record that is not marked local, and it yields a batch.
    // The empty list above is therefore down to the two files and not to pulls that do not work.
    m_source.PullThumbnail(kCliff, receiver, [](const QImage&) {});
    EXPECT_EQ(pulls.batches.size(), 1u);
}

TEST_F(AppThumbPreviewSourceTest, APullThatEndsAfterItsWindowWentTellsNobody)
{
    HeldPulls pulls;
    const CurrentInstance<IRemoteThumbRequester>::Scope pullsCurrent(pulls);
    int told = 0;
    {
        QObject window;
        m_source.PullThumbnail(kCliff, window, [&told](const QImage&) { ++told; });
    }
    // The batch outlives the window that asked for it, so the pull can still be run to its end,
    // and only the callback has to stay silent.
    ASSERT_EQ(pulls.batches.size(), 1u);
    EndPull(pulls.batches.front(), Qt::green);
    QApplication::processEvents();
    EXPECT_EQ(told, 0);
}

} // namespace
