#include "app/services/windows/StaticThumbPreview.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include <functional>
#include <map>
#include <optional>

namespace static_thumb_preview_test {

class FakeSource : public IThumbPreviewSource {
public:
    std::vector<std::string> AlbumFileKeys(const std::string& albumGuid) override { return albums[albumGuid]; }
    // Answers at once, or keeps the answers for the test while held.
    void Thumbnail(const std::string& key, QObject&, std::function<void(std::optional<QImage>)> shown) override
    {
        ++made[key];
        std::optional<QImage> picture;
        if (key != "broken") {
            picture.emplace(96, 96, QImage::Format_RGB32);
            picture->fill(Qt::red);
            picture->setText(QStringLiteral("key"), QString::fromStdString(key));
        }
        if (hold)
            waiting.emplace_back([shown, picture] { shown(picture); });
        else
            shown(picture);
    }
    void OpenItemViewer(QWidget&, const std::string& key) override { opened.push_back(key); }
    // Every thumbnail is at hand: nobody is asked.
    void PullThumbnail(const std::string&, QObject&, std::function<void(const QImage&)>) override {}

    std::map<std::string, std::vector<std::string>> albums;
    std::map<std::string, int> made;
    bool hold = false;
    std::vector<std::function<void()>> waiting;
    std::vector<std::string> opened;
};

std::string KeyOf(const CStaticPic& cell)
{
    return cell.GetPicture() ? cell.GetPicture()->text(QStringLiteral("key")).toStdString() : std::string();
}

class StaticThumbPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetUiTheme().Init();
        for (int i = 1; i <= 9; ++i)
            source.albums["NINE"].push_back("f" + std::to_string(i));
        source.albums["EMPTY"] = {};
        preview.resize(300, 150);
        preview.SetGrid(4, 2, 2, 4);
        preview.show(); // a hidden widget gets its resize events only when shown
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> keys;
        for (const auto& cell : preview.Cells())
            keys.push_back(KeyOf(*cell));
        return keys;
    }
    QApplication& app = TestApp();
    FakeSource source;
    CStaticThumbPreview preview{GetUiTheme(), source};
};

TEST_F(StaticThumbPreviewTest, NineFilesInFourByTwoMakeTwoPages)
{
    preview.SetAlbum("NINE");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8"}));
    EXPECT_FALSE(preview.PreviousButton().isEnabled());
    EXPECT_TRUE(preview.NextButton().isEnabled());
    // Its arrow shows dark, without the art's magenta key colour (looked for
    // between the skin's rounded corners).
    const QImage shot = preview.NextButton().grab().toImage();
    int magenta = 0;
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 4; x < shot.width() - 4; ++x) {
            magenta += shot.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_EQ(magenta, 0);
    EXPECT_GT(dark, 0) << "the arrow";
    // Round the skin's corners the button shows the frame's interior colour.
    EXPECT_EQ(shot.pixel(0, 0), GetUiTheme().GetBrush(40).color().rgb());

    preview.NextButton().click();
    EXPECT_EQ(preview.CurrentPage(), 1U);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"f9", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(preview.PreviousButton().isEnabled());
    EXPECT_FALSE(preview.NextButton().isEnabled());

    preview.ShowPage(7); // beyond the last page
    EXPECT_EQ(preview.CurrentPage(), 1U);
    preview.PreviousButton().click();
    preview.ShowPage(0);
    EXPECT_EQ(preview.CurrentPage(), 0U);
    // Paging back and forth made every thumbnail once.
    for (const auto& [key, times] : source.made)
        EXPECT_EQ(times, 1) << key;
    EXPECT_EQ(source.made.size(), 9U);
}

TEST_F(StaticThumbPreviewTest, EmptyAndMissingAlbums)
{
    preview.SetAlbum("EMPTY");
    EXPECT_EQ(Shown(), std::vector<std::string>(8));
    EXPECT_FALSE(preview.PreviousButton().isEnabled());
    EXPECT_FALSE(preview.NextButton().isEnabled());
    EXPECT_FALSE(preview.Cells()[0]->isHidden());

    preview.SetAlbum("");
    EXPECT_TRUE(preview.Cells()[0]->isHidden());
    EXPECT_TRUE(preview.NextButton().isHidden());

    // A file without a thumbnail leaves its cell empty; the others fill.
    source.albums["SOME"] = {"a", "broken", "c"};
    preview.SetAlbum("SOME");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "", "c", "", "", "", "", ""}));
}

// Thumbnails come when they are made: each fills its cell when its page
// shows, in whatever order they come; one asked for an album no longer
// shown is dropped.
TEST_F(StaticThumbPreviewTest, ThumbnailsThatComeLaterFillTheirCellsOnTheirPage)
{
    source.hold = true;
    preview.SetAlbum("NINE");
    EXPECT_EQ(Shown(), std::vector<std::string>(8));
    ASSERT_EQ(source.waiting.size(), 8u);
    source.waiting[1]();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"", "f2", "", "", "", "", "", ""}));

    preview.NextButton().click();
    source.waiting[2](); // f3, of the page not shown
    EXPECT_EQ(Shown(), std::vector<std::string>(8));
    preview.PreviousButton().click();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"", "f2", "f3", "", "", "", "", ""}));
    EXPECT_EQ(source.made.size(), 9u) << "each asked for once";

    source.albums["SOME"] = {"a", "b"};
    preview.SetAlbum("SOME");
    source.waiting[0](); // f1, of the album before
    EXPECT_EQ(Shown(), std::vector<std::string>(8));
    source.waiting[10](); // b
    EXPECT_EQ(Shown(), (std::vector<std::string>{"", "b", "", "", "", "", "", ""}));
}

TEST_F(StaticThumbPreviewTest, GridGeometryAndTinyControls)
{
    preview.SetGrid(6, 1, 6, 8);
    preview.resize(300, 100);
    // (284 + 6) / 6 = 48 across, cells 42 wide; (100 - 16 - 18) / 1 = 66 down.
    EXPECT_EQ(preview.Cells()[0]->geometry(), QRect(8, 8, 42, 60));
    EXPECT_EQ(preview.Cells()[5]->geometry(), QRect(8 + 5 * 48, 8, 42, 60));
    EXPECT_EQ(preview.PreviousButton().geometry(), QRect(8 + 284 - 50, 8 + 66, 25, 18));
    EXPECT_EQ(preview.NextButton().geometry(), QRect(8 + 284 - 25, 8 + 66, 25, 18));

    // Smaller than its margins: sizes stop at 0 instead of wrapping round.
    preview.resize(10, 10);
    for (const auto& cell : preview.Cells()) {
        EXPECT_GE(cell->x(), 0);
        EXPECT_LT(cell->x(), 100);
        EXPECT_EQ(cell->size(), QSize(0, 0));
    }
    EXPECT_EQ(preview.NextButton().pos(), QPoint(8 - 25, 8));
}

TEST_F(StaticThumbPreviewTest, DoubleClickOpensTheViewerOnThatFile)
{
    preview.SetAlbum("NINE");
    preview.NextButton().click();
    CRoundPicture& first = *preview.Cells()[0];
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&first, &click);
    QApplication::sendEvent(preview.Cells()[1].get(), &click); // an empty cell
    EXPECT_EQ(source.opened, std::vector<std::string>{"f9"});
}

} // namespace static_thumb_preview_test
