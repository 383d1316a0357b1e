/*
 * Draws single thumbnail items into an off-screen canvas and compares pixels at worked-out
 * positions with known picture and theme colours. A fixture test changes the file record, attaches
 * a bitmap with SetPicture, calls Draw and reads the returned image. The renderers come from
 * global getters rather than from the fixture, so Draw hands them the object and the painter for
 * one call and takes both back. The last test stands apart from the fixture and follows the stored
 * style setting to the renderer it selects.
 */
#include "core/settings/LiveOption.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageObject.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/ThumbStyleTable.h"
#include "imaging/windows/RenderBase.h"
#include "imaging/windows/ShadowRings.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbRenderAlbum.h"
#include "imaging/windows/ThumbRenderDetail.h"
#include "imaging/windows/ThumbRenderers.h"
#include "imaging/windows/ThumbStyles.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/UiTheme.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

namespace {

// These are compared exactly: the bitmaps are filled directly and never pass through JPEG, so no
// tolerance like that of ThumbProfile::Near is needed.
const QColor kWhite(255, 255, 255);
const QColor kPicture(200, 30, 30);
const QColor kOther(30, 30, 200);

// A solid picture, or one whose left half is `left` and right half `right`.
std::unique_ptr<Bitmap32> Picture(int width, int height, QColor left, QColor right)
{
    auto bitmap = std::make_unique<Bitmap32>();
    EXPECT_TRUE(bitmap->Create(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division sets the seam: at width 64 columns 0 to 31 are left and 32 to 63
            // right. An odd width gives the extra column to the right.
            const QColor c = x < width / 2 ? left : right;
            std::uint8_t* const p = bitmap->Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(c.blue());
            p[1] = static_cast<std::uint8_t>(c.green());
            p[2] = static_cast<std::uint8_t>(c.red());
        }
    return bitmap;
}

// Expected colours are looked up by index in the theme in use, so the tests pin down which entry
// is drawn and not its value.
QColor Theme(int index)
{
    return GetUiTheme().GetColor(index);
}

// One item drawn by a renderer into a white canvas, with no view: the cell
// at the origin, the object a file thumbnail with a picture attached.
class ThumbRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application has to exist before fonts and painters are used. ThumbStylesTest is not
        // part of this suite and makes the same call itself.
        TestApp();
        GetUiTheme().Init();
    }

    void SetUp() override
    {
        // The object takes the record, and m_record stays as a plain pointer through which a test
        // changes type, name, rotation or decode state between two draws.
        m_record = new CT_FileInfo;
        m_record->FileGUID.SetValue("0123456789ABCDEF0123456789ABCDEF");
        m_record->Name.SetValue("holiday.jpg");
        m_record->ContentTypeFlag.SetValue("0001");
        m_object->SetFileRecord(m_record);
    }

    // This runs before the members are destroyed. m_image is declared after m_object and so goes
    // first, while the object was given a pointer to it.
    void TearDown() override { m_object->ReleaseImage(); }

    // May be called again within a test: the same image object then carries the new bitmap, so its
    // address does not tell a renderer that the picture changed.
    void SetPicture(std::unique_ptr<Bitmap32> bitmap)
    {
        m_image.SetBitmap(std::move(bitmap));
        m_image.SetData(std::malloc(1), 1); // the picture has bytes, so it counts as there
        m_object->ShowImage(&m_image, nullptr);
    }

    QImage Draw(CRenderBase& renderer, bool selected = false, const QFont* font = nullptr)
    {
        // The canvas is 20 pixels larger than the item each way, and what the renderer leaves
        // untouched stays white.
        QImage canvas(renderer.GetItemWidth() + 20, renderer.GetItemHeight() + 20, QImage::Format_RGB32);
        canvas.fill(kWhite);
        QPainter dc(&canvas);
        if (font)
            dc.setFont(*font);
        const QRect bounds(0, 0, renderer.GetItemWidth(), renderer.GetItemHeight());
        QRect picture;
        QRect caption;
        renderer.GetItemRects(bounds, picture, caption);
        // The order differs from GetItemRects: here the picture and caption come first and the
        // bounds last.
        renderer.SetItemRects(picture, caption, bounds);
        renderer.SetItemState(selected, selected);
        renderer.SetPainter(&dc);
        renderer.SetLiveObject(m_object.get());
        // The result is 1 for items without a picture and for a bitmap without pixels too, since
        // those tests draw through here as well.
        EXPECT_EQ(renderer.RenderItem(), 1);
        // The renderer lives on after this call, while the painter and canvas are locals; without
        // the two resets it would keep a pointer to a dead painter.
        renderer.SetLiveObject(nullptr);
        renderer.SetPainter(nullptr);
        return canvas;
    }

    CLiveObjectPtr<CLiveThumbObject> m_object{new CLiveThumbObject("0123456789ABCDEF0123456789ABCDEF")};
    CT_FileInfo* m_record = nullptr; // the object's
    CLiveImageObject m_image;
};

} // namespace

// For the square from 10 to 105, ring k fits the checked points when it runs from 15 - k to 106 +
// k in colour base + k: ring 0 spans 15 to 106, ring 5 spans 10 to 111. The right and bottom sides
// lie outside the square, the left and top sides inside it, where a picture would cover them.
TEST_F(ThumbRenderTest, ShadowRingsRunFromTheOutermostToTheInnermostOutline)
{
    for (const bool focused : {false, true}) {
        QImage canvas(130, 130, QImage::Format_RGB32);
        canvas.fill(kWhite);
        {
            // The inner scope ends the painter before pixels are read from the canvas.
            QPainter dc(&canvas);
            DrawShadowRings(dc, GetUiTheme(), QRect(10, 10, 96, 96), focused);
        }
        // Each state has six consecutive theme entries: 66 to 71 with the focus, 72 to 77 without.
        const int base = focused ? 66 : 72;
        EXPECT_EQ(canvas.pixelColor(10, 10), Theme(base + 5));
        EXPECT_EQ(canvas.pixelColor(111, 111), Theme(base + 5));
        EXPECT_EQ(canvas.pixelColor(112, 111), kWhite);
        EXPECT_EQ(canvas.pixelColor(111, 112), kWhite);
        EXPECT_EQ(canvas.pixelColor(15, 15), Theme(base));
        EXPECT_EQ(canvas.pixelColor(106, 106), Theme(base));
        EXPECT_EQ(canvas.pixelColor(106, 50), Theme(base));
        EXPECT_EQ(canvas.pixelColor(107, 107), Theme(base + 1));
        EXPECT_EQ(canvas.pixelColor(50, 50), kWhite); // outlines only
    }
}

TEST_F(ThumbRenderTest, ItemSizesFollowTheStyleTable)
{
    // The caption height is asked for instead of written down, and the large and huge styles are
    // expected to share it. The assertion keeps a zero height from making the sums below
    // meaningless.
    const int caption = GetMediumRenderer()->GetCaptionHeight();
    ASSERT_GT(caption, 0);
    struct Case {
        CRenderBase* renderer;
        int width;
        int height;
    };
    // The small style has no caption: 64 + 12 = 76 both ways. The medium one is 96 + 24 = 120 wide
    // and adds the caption to its height.
    const Case cases[] = {
        {GetSmallRenderer(), 76, 76},
        {GetMediumRenderer(), 120, 120 + caption},
        {GetLargeRenderer(), 152, 152 + caption},
        {GetHugeRenderer(), 216, 216 + caption},
        {GetDetailRenderer(), 800 + 12, 110}, // no view: 800 wide
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        c.renderer->GetItemSize(width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    CThumbRenderAlbum album(GetUiTheme());
    EXPECT_EQ(album.GetItemWidth(), 800 + 18);
    EXPECT_EQ(album.GetItemHeight(), 97 + 18); // no view: no text height, so 97
    CPreRender pre(GetUiTheme());
    // Here the item follows the picture size it is given, with 12 added each way: 300 x 200
    // becomes 312 x 212.
    pre.SetPictureSize(300, 200);
    EXPECT_EQ(pre.GetItemWidth(), 312);
    EXPECT_EQ(pre.GetItemHeight(), 212);
    EXPECT_EQ(CreateThumbRenderer(GetUiTheme(), 7), nullptr);
    // A null renderer and one of another type both give null from the cast, so this check covers
    // either case.
    EXPECT_NE(dynamic_cast<CThumbRenderDetail*>(CreateThumbRenderer(GetUiTheme(), 6).get()), nullptr);
}

TEST_F(ThumbRenderTest, SmallPictureIsEnlargedCentredAndStandsOnTheBottom)
{
    // 64 x 48 grows by 96 / 64 = 1.5 to 96 x 72. The rectangle ends before row 102, so the picture
    // starts at row 102 - 72 = 30 and its last pixel is (107, 101).
    SetPicture(Picture(64, 48, kPicture, kPicture));
    const QImage canvas = Draw(*GetMediumRenderer());
    // Picture rectangle (12, 6) 96 x 96; the picture is drawn at 96 x 72.
    EXPECT_EQ(canvas.pixelColor(12, 30), kPicture);
    EXPECT_EQ(canvas.pixelColor(107, 101), kPicture);
    EXPECT_NE(canvas.pixelColor(12, 29), kPicture);
    EXPECT_NE(canvas.pixelColor(11, 60), kPicture);
    EXPECT_EQ(canvas.pixelColor(108, 101), Theme(72)); // the shadow next to it
    EXPECT_EQ(canvas.pixelColor(60, 102), Theme(72));
    // Outermost ring: five pixels beyond the innermost one, which starts at column 108 and row
    // 102.
    EXPECT_EQ(canvas.pixelColor(113, 107), Theme(77));

    // Small style: not bottom-aligned, a 64 x 48 picture fits unscaled, centred.
    const QImage small = Draw(*GetSmallRenderer());
    // The square starts at row 4 and leaves 64 - 48 = 16 rows free, 8 of them above, so row 12 is
    // the first of the picture.
    EXPECT_EQ(small.pixelColor(6, 4 + 8), kPicture);
    EXPECT_NE(small.pixelColor(6, 4 + 7), kPicture);
}

TEST_F(ThumbRenderTest, EnlargementIsSmoothedOffThePaintAndDrawnFromItsCopyUntilThePictureChanges)
{
    CRenderBase& renderer = *GetMediumRenderer();
    // Drawn at 96 x 72 from (12, 30): the halves meet at x = 60.
    const auto blended = [](const QImage& canvas) {
        // Scaling without smoothing can only repeat the two source colours, so a third colour
        // anywhere in this row shows that smoothing took place.
        for (int x = 12; x < 108; ++x)
            if (const QColor c = canvas.pixelColor(x, 60); c != kPicture && c != kOther)
                return true;
        return false;
    };
    SetPicture(Picture(64, 48, kPicture, kOther));
    // The paint draws the picture unsmoothed and asks for the enlargement.
    const QImage first = Draw(renderer);
    EXPECT_TRUE(renderer.IsEnlarging());
    EXPECT_FALSE(blended(first));
    EXPECT_EQ(first.pixelColor(20, 60), kPicture);
    EXPECT_EQ(first.pixelColor(100, 60), kOther);
    // The enlargement finishes while events are pumped. Going on after a timeout would test the
    // unsmoothed picture again, hence the assertion.
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return !renderer.IsEnlarging(); }));
    const QImage smooth = Draw(renderer);
    EXPECT_TRUE(blended(smooth));
    EXPECT_FALSE(renderer.IsEnlarging());
    EXPECT_EQ(Draw(renderer), smooth); // from the kept copy

    // A copy looked up by size alone would still show the red left half here.
    SetPicture(Picture(64, 48, kOther, kOther)); // same size, other pixels
    EXPECT_EQ(Draw(renderer).pixelColor(20, 60), kOther);
    EXPECT_TRUE(renderer.IsEnlarging());
    // Waits again so that the shared renderer is idle when the next test uses it.
    ASSERT_TRUE(tulk::test::PumpUntil([&] { return !renderer.IsEnlarging(); }));
}

// The shadow comes from a drawn copy once a size was seen: it must equal
// the rings, under a clear picture too.
TEST_F(ThumbRenderTest, ShadowCopiesMatchTheRingsForEveryPictureSize)
{
    struct Case {
        int width;
        int height;
        bool clear;
        QRect placed;
    };
    // The placed rectangles follow from the medium style: 48 x 64 grows to 72 x 96 and is centred
    // at 12 + (96 - 72) / 2 = 24.
    const Case cases[] = {{96, 96, false, {12, 6, 96, 96}},
                          {64, 48, false, {12, 30, 96, 72}},
                          {48, 64, false, {24, 6, 72, 96}},
                          {96, 96, true, {12, 6, 96, 96}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.clear ? " clear" : ""));
        auto bitmap = Picture(c.width, c.height, kPicture, kPicture);
        if (c.clear) {
            // Alpha 0 in each pixel makes the picture fully clear while its colour bytes stay red,
            // so red on the canvas would mean alpha was ignored.
            bitmap->SetHasAlpha(true);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    bitmap->Pixel(x, y)[3] = 0;
        }
        SetPicture(std::move(bitmap));
        // The first pass may meet a size for the first time; the second draws it once more, when a
        // copy can be used.
        for (int pass = 0; pass < 2; ++pass) {
            const QImage canvas = Draw(*GetMediumRenderer());
            // The expected image starts as the drawn one, gets the rings painted over it and then
            // the picture put back. If the shadow was right, none of this changes a pixel. For a
            // clear picture nothing is put back, so the rings must also match inside its
            // rectangle.
            QImage expected = canvas.copy();
            {
                QPainter dc(&expected);
                DrawShadowRings(dc, GetUiTheme(), c.placed, false);
                if (!c.clear)
                    dc.drawImage(c.placed.topLeft(), canvas.copy(c.placed)); // the picture over them
            }
            EXPECT_EQ(canvas, expected);
        }
        if (c.clear) {
            EXPECT_EQ(Draw(*GetMediumRenderer()).pixelColor(c.placed.topLeft()), Theme(77));
        }
    }
}

TEST_F(ThumbRenderTest, RotationsTurnThePictureClockwiseAndWholeTurnsNot)
{
    // Left half red, right half blue; a quarter turn back (270) puts the
    // right half on top.
    SetPicture(Picture(64, 48, kPicture, kOther));
    struct Case {
        int rotation;
        QColor top;
        QColor left;
    };
    const Case cases[] = {{-90, kOther, kOther}, {270, kOther, kOther}, {90, kPicture, kPicture},
                          {360, kPicture, kPicture}, {-360, kPicture, kPicture}, {0, kPicture, kPicture}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        // Only the record changes between cases; the attached picture stays the same, so the
        // renderer has to take the rotation into account on each draw.
        m_record->Rotation.SetValue(c.rotation);
        const QImage canvas = Draw(*GetMediumRenderer());
        // The remainder keeps its sign in C++: -90 % 180 is -90 and counts as turned, -360 % 180
        // is 0 and does not.
        const bool turned = c.rotation % 180 != 0;
        // Turned: 72 x 96 at (24, 6); else 96 x 72 at (12, 30).
        const QPoint topCentre = turned ? QPoint(60, 10) : QPoint(20, 34);
        // When turned, this point lies in the upper half and (60, 98) in the lower, which must
        // have the other colour. Unturned, x = 20 lies left of the seam at 60 and x = 100 right of
        // it.
        EXPECT_EQ(canvas.pixelColor(topCentre), c.top);
        if (turned)
            EXPECT_EQ(canvas.pixelColor(60, 98), c.top == kOther ? kPicture : kOther);
        else
            EXPECT_EQ(canvas.pixelColor(100, 34), kOther);
    }
}

TEST_F(ThumbRenderTest, VideoStripsAreNarrowUpTo96PixelsAndGreyWhileWaiting)
{
    // The strips depend on this content type; the fixture's own value draws the picture without
    // them.
    m_record->ContentTypeFlag.SetValue("0003");
    SetPicture(Picture(192, 192, kPicture, kPicture));
    struct Case {
        CRenderBase* renderer;
        QPoint origin;
        int strip;
    };
    const Case cases[] = {{GetSmallRenderer(), QPoint(6, 4), 8}, {GetHugeRenderer(), QPoint(12, 6), 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip);
        const QImage canvas = Draw(*c.renderer);
        // The right strip is found from the picture width: for the small style 64 - 8 = 56, so it
        // starts at x = 62 and the picture ends at x = 61.
        const int width = c.renderer->GetPictureWidth();
        EXPECT_EQ(canvas.pixelColor(c.origin), QColor(0, 0, 0));
        EXPECT_EQ(canvas.pixelColor(c.origin + QPoint(c.strip - 1, 0)), QColor(0, 0, 0));
        EXPECT_EQ(canvas.pixelColor(c.origin + QPoint(c.strip, 0)), kPicture);
        EXPECT_EQ(canvas.pixelColor(c.origin + QPoint(width - c.strip, 0)), QColor(0, 0, 0));
        EXPECT_EQ(canvas.pixelColor(c.origin + QPoint(width - c.strip - 1, 0)), kPicture);
        EXPECT_FALSE(c.renderer->WasLastPictureGreyed());
    }
    // The same picture is drawn again with only the decode state changed, so the greying comes
    // from the record and not from the bitmap.
    m_record->DecodeState.SetValue(1);
    const QImage grey = Draw(*GetSmallRenderer());
    EXPECT_TRUE(GetSmallRenderer()->WasLastPictureGreyed());
    // Centre of the small picture, 6 + 32 and 4 + 32. Equal channels mean grey; the source red has
    // 200 against 30.
    const QColor middle = grey.pixelColor(38, 36);
    EXPECT_EQ(middle.red(), middle.green());
    EXPECT_EQ(middle.green(), middle.blue());
    EXPECT_EQ(grey.pixelColor(6, 4), QColor(110, 110, 110)); // the strip of media not yet there
}

TEST_F(ThumbRenderTest, AudioMarkSitsTwentyPixelsInFromTheBottomRight)
{
    m_record->ContentTypeFlag.SetValue("0002");
    // A 64 x 64 picture fills the small style unscaled, so the mark's corner follows directly: 6 +
    // 64 - 20 = 50 and 4 + 64 - 20 = 48. Column 49 must still show the picture.
    SetPicture(Picture(64, 64, kPicture, kPicture));
    const QImage canvas = Draw(*GetSmallRenderer());
    // Picture at (6, 4) 64 x 64: the mark's top-left at (50, 48).
    EXPECT_EQ(canvas.pixelColor(50 + 3, 48 + 8), QColor(30, 90, 200));
    EXPECT_EQ(canvas.pixelColor(50 - 1, 48 + 8), kPicture);
}

TEST_F(ThumbRenderTest, SelectedPictureGetsADoubleFrameAndAZeroSidedBitmapDrawsNothing)
{
    // The picture fills its rectangle, so the frame can be seen to lie on the picture's own outer
    // two pixels: (12, 6) and (13, 7) are frame, (14, 8) is picture.
    SetPicture(Picture(96, 96, kPicture, kPicture));
    const QImage canvas = Draw(*GetMediumRenderer(), true);
    // No view has the focus: the frame colour, twice; the picture inside.
    EXPECT_EQ(canvas.pixelColor(12, 6), Theme(33));
    EXPECT_EQ(canvas.pixelColor(13, 7), Theme(33));
    EXPECT_EQ(canvas.pixelColor(107, 101), Theme(33));
    EXPECT_EQ(canvas.pixelColor(14, 8), kPicture);

    // SetPicture still adds its one byte, so the image counts as present and the renderer has to
    // cope with a bitmap that was never created.
    SetPicture(std::make_unique<Bitmap32>()); // no pixels at all
    const QImage empty = Draw(*GetMediumRenderer());
    EXPECT_EQ(empty.pixelColor(60, 60), Theme(28)); // the background, no picture
}

TEST_F(ThumbRenderTest, PendingAndUndecodableItemsShowTheirStyleBitmaps)
{
    // No SetPicture comes first: the object has no image, and the decode state alone decides which
    // of the two bitmaps stands in for it.
    const QImage pending = Draw(*GetMediumRenderer());
    EXPECT_EQ(pending.pixelColor(60, 30), QColor(224, 224, 224));
    m_record->DecodeState.SetValue(4);
    const QImage undecodable = Draw(*GetMediumRenderer());
    EXPECT_EQ(undecodable.pixelColor(20, 10), QColor(250, 214, 214));
}

TEST_F(ThumbRenderTest, CaptionIsTheNameElidedToTheCaptionInThePaintersFont)
{
    SetPicture(Picture(96, 96, kPicture, kPicture));
    CRenderBase& renderer = *GetMediumRenderer();
    QFont small = QGuiApplication::font();
    // Both fonts come from the application font and differ only in pixel size, so a changed
    // caption can only be due to the size.
    small.setPixelSize(8);
    QFont large = small;
    large.setPixelSize(14);
    // The same name again after the font changed, and another name; names
    // without an extension, which the program may hide.
    const struct {
        const char* name;
        const QFont* font;
    } cases[] = {{"a rather long holiday picture name", &small},
                 {"a rather long holiday picture name", &large},
                 {"a rather long holiday picture name", &small},
                 {"short", &small}};
    // Going from small to large and back with one name catches an elided text kept by name alone,
    // as the larger font leaves room for fewer letters. The last case changes the name and keeps
    // the font.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.font->pixelSize()));
        m_record->Name.SetValue(c.name);
        const QImage drawn = Draw(renderer, false, c.font);
        QRect picture;
        QRect caption;
        renderer.GetItemRects(QRect(0, 0, renderer.GetItemWidth(), renderer.GetItemHeight()), picture, caption);
        // Only the caption rectangle is redrawn and compared, so the rest of the copied item has
        // no effect on the result.
        QImage expected = drawn.copy();
        {
            QPainter dc(&expected);
            dc.fillRect(caption, kWhite);
            dc.setFont(*c.font);
            dc.setPen(renderer.GetCaptionColor());
            const QString name = QString::fromLatin1(c.name);
            dc.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                        dc.fontMetrics().elidedText(name, Qt::ElideRight, caption.width()));
        }
        EXPECT_EQ(drawn.copy(caption), expected.copy(caption));
    }
}

TEST(ThumbStylesTest, StyleChoiceIsStoredAndSkipsAMainListShowingAPrePopulatedAlbum)
{
    TestApp();
    const tulk::test::TempHome home;
    platform::RegistryReset();
    CLiveOption settings;
    ASSERT_TRUE(settings.Open("Software\\Project Tulk\\Project Tulk\\2.0", nullptr));
    // The default of 2 stands for the medium style, which the first check below relies on as
    // nothing has been stored yet.
    settings.RegisterDWORD("ThumbStyle", "Application", 2, true);
    const auto stored = [&] {
        std::uint32_t value = 0;
        EXPECT_EQ(settings.GetDWORD("ThumbStyle", value), 1);
        return value;
    };

    ApplyThumbStyleSetting(settings);
    EXPECT_EQ(GetThumbRenderer(), GetMediumRenderer()); // the default
    // Styles are passed by number: 6 selects the detail renderer, as it does in
    // CreateThumbRenderer.
    SetThumbStyle(settings, 6);
    EXPECT_EQ(GetThumbRenderer(), GetDetailRenderer());
    SetThumbStyle(settings, 9); // stored, but no such renderer
    EXPECT_EQ(stored(), 9u);
    EXPECT_EQ(GetThumbRenderer(), GetDetailRenderer());

    CThumbCtrl mainList(1);
    mainList.AttachRenderer(GetPreRenderer());
    SetThumbViewer(&mainList);
    EXPECT_TRUE(IsMainListPreRendered());
    // While the viewer is a list with the pre-renderer, the choice is stored but neither the
    // current renderer nor the one of the list changes.
    SetThumbStyle(settings, 5);
    EXPECT_EQ(stored(), 5u);
    EXPECT_EQ(GetThumbRenderer(), GetDetailRenderer());
    EXPECT_EQ(mainList.GetRenderer(), GetPreRenderer());
    // Also drops the pointer to mainList, a local that is destroyed at the end of the test.
    SetThumbViewer(nullptr);
    // The value 5 is already stored, yet the call must still switch the renderer: the choice held
    // back above takes effect once no such list is the viewer.
    SetThumbStyle(settings, 5);
    EXPECT_EQ(GetThumbRenderer(), GetAlbumListRenderer());
    // The settings are closed before the registry they were opened on is reset, and the reset
    // keeps the stored style from reaching other tests.
    settings.Close();
    platform::RegistryReset();
}
