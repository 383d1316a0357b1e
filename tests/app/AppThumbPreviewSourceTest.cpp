#include "app/AppThumbPreviewSource.h"
#include "app/services/ItemViewerOpener.h"
#include "app/services/windows/StaticThumbPreview.h"
#include "core/runtime/CurrentInstance.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageEncoder.h"
#include "platform/image/Bitmap32.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/StaticPic.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kAlbum(32, 'A');
const std::string kBeach = "F0000000000000000000000000000001";
const std::string kAnchor = "F0000000000000000000000000000002";
const std::string kCliff = "F0000000000000000000000000000003";

class RecordingViewer : public IItemViewerOpener {
public:
    void OpenItemViewer(QWidget* /*parent*/, const std::string& fileGuid) override { opened.push_back(fileGuid); }
    void OpenItemViewerForList(QWidget* /*parent*/, const std::vector<std::string>& /*fileGuids*/) override {}
    std::vector<std::string> opened;
};

// A profile's local album of three files listed out of name order: "beach"
// with a red 96 x 72 thumbnail turned a quarter, "Anchor" with a blue one,
// "cliff" with none and no folder to make one from; the session's image
// cache.
class AppThumbPreviewSourceTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        DispatchFixture::SetUp();
        AddTopLevelAlbum(kAlbum, "Coast", "0002");
        AddFile(kBeach, "beach.jpg", 90, Qt::red);
        AddFile(kAnchor, "Anchor.jpg", 0, Qt::blue);
        AddFile(kCliff, "cliff.jpg", 0, std::nullopt);
        ASSERT_TRUE(WaitForDatabaseIdle()); // the thumbnails are stored by queued commands
    }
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
        if (!thumbnail)
            return;
        Bitmap32 bitmap;
        ASSERT_TRUE(bitmap.Create(96, 72));
        const QColor colour(*thumbnail);
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 96; ++x) {
                std::uint8_t* const pixel = bitmap.Pixel(x, y);
                pixel[0] = static_cast<std::uint8_t>(colour.blue());
                pixel[1] = static_cast<std::uint8_t>(colour.green());
                pixel[2] = static_cast<std::uint8_t>(colour.red());
            }
        std::size_t length = 0;
        const MallocBytes jpeg = CLiveImageEncoder().EncodeBaselineJpeg(bitmap, length, 90);
        CT_FileGUIDToThumbnail row;
        row.FileGUID.SetValue(guid);
        ASSERT_TRUE(DB_AddDBThumbFromThumbRecord(&row, jpeg.get(), static_cast<int>(length)));
    }
    static bool IsNear(QColor shown, Qt::GlobalColor expected)
    {
        const QColor want(expected);
        return std::abs(shown.red() - want.red()) < 40 && std::abs(shown.green() - want.green()) < 40
               && std::abs(shown.blue() - want.blue()) < 40;
    }

    CLiveImageCache m_cache;
    CurrentInstance<IThumbnailImageCache>::Scope m_cacheCurrent {m_cache};
    RecordingViewer m_viewer;
    CAppThumbPreviewSource m_source {m_viewer};
};

TEST_F(AppThumbPreviewSourceTest, AnAlbumsFilesComeInNameOrderWithTheirThumbnailsTurnedAsStored)
{
    EXPECT_EQ(m_source.AlbumFileKeys(kAlbum), (std::vector<std::string>{kAnchor, kBeach, kCliff}));
    EXPECT_TRUE(m_source.AlbumFileKeys(std::string(32, 'B')).empty());

    const std::optional<QImage> beach = m_source.Thumbnail(kBeach);
    ASSERT_TRUE(beach);
    EXPECT_EQ(beach->size(), QSize(72, 96)) << "a quarter turn";
    EXPECT_TRUE(IsNear(beach->pixelColor(36, 48), Qt::red));
    const std::optional<QImage> anchor = m_source.Thumbnail(kAnchor);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->size(), QSize(96, 72));
    EXPECT_FALSE(m_source.Thumbnail(kCliff)) << "no folder to make it from";
}

TEST_F(AppThumbPreviewSourceTest, ALocalAlbumsPreviewPaintsAndADoubleClickOpensTheViewer)
{
    CStaticThumbPreview preview(m_source);
    preview.resize(420, 130);
    preview.SetGrid(4, 2, 2, 4);
    preview.show();
    preview.SetAlbum(kAlbum);
    CRoundPicture& anchor = *preview.Cells()[0];
    ASSERT_NE(anchor.GetPicture(), nullptr);
    EXPECT_EQ(preview.Cells()[2]->GetPicture(), nullptr) << "the cliff has no thumbnail";

    const QImage painted = anchor.grab().toImage();
    EXPECT_TRUE(IsNear(painted.pixelColor(painted.width() / 2, painted.height() / 2), Qt::blue));
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(preview.Cells()[1].get(), &click);
    EXPECT_EQ(m_viewer.opened, std::vector<std::string>{kBeach});
}

} // namespace
