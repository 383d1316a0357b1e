#include "imaging/windows/PreviewImageDlg.h"
#include "imaging/windows/WatermarkEditorDlg.h"
#include "core/text/StringIds.h"
#include "tests/imaging/windows/WatermarkDialogFixture.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/PLBmpWnd.h"

#include <gtest/gtest.h>

using namespace tulk::test;

namespace {

using PreviewImageDlgTest = WatermarkDialogFixture;

// Only the size matters to the layout test, so no pixels are set.
Bitmap32 Picture(int width, int height)
{
    Bitmap32 picture;
    EXPECT_TRUE(picture.Create(width, height));
    return picture;
}

} // namespace

TEST_F(PreviewImageDlgTest, DialogFitsThePictureInto640By480)
{
    // The picture is scaled to the largest size that fits, up as well as down: 480 x 640 is
    // limited by its height, giving 480 x 0.75 = 360, and 2000 x 100 by its width, giving 100 x
    // 0.32 = 32.
    const struct {
        int width, height, shownWidth, shownHeight;
    } cases[] = {{320, 240, 640, 480}, {480, 640, 360, 480}, {2000, 100, 640, 32}, {640, 480, 640, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CPreviewImageDlg dialog(Picture(c.width, c.height), IDS_WM_PREVIEW_BANNER, nullptr);
        const QSize before = DialogUnitsToPixels(0, 0, 150, 82).size();
        const QRect anchor = DialogUnitsToPixels(7, 7, 136, 46);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetDisplaySize(), QSize(c.shownWidth, c.shownHeight));
        const QRect shown = dialog.GetPictureWnd()->geometry();
        EXPECT_EQ(shown.size(), QSize(c.shownWidth, c.shownHeight));
        // The dialog grows or shrinks by the difference between the shown picture and the space
        // its template held for it.
        EXPECT_EQ(dialog.width(), before.width() + c.shownWidth - anchor.width());
        const QRect close = GetDlgItem(dialog, IDOK)->geometry();
        EXPECT_EQ(close.left(), shown.left() + (c.shownWidth - close.width()) / 2) << "centred under the picture";
        EXPECT_GT(close.top(), shown.bottom());
        // The bitmap itself has been scaled, not just the window around it.
        EXPECT_EQ(dialog.GetPictureWnd()->GetBitmap().Width(), c.shownWidth);
    }
}

// The editor's preview decodes the chosen picture within 640 x 480, lays
// the watermark on it and shows it; the choice is remembered.
TEST_F(PreviewImageDlgTest, EditorPreviewWatermarksTheChosenPicture)
{
    // 1280 x 960 halves exactly to 640 x 480. The colour 0x204060 is stored as the bytes 60, 40,
    // 20, so any pixel that differs from them was touched by the watermark.
    m_pickers.file = MakePicture("photo.png", 1280, 960, 0x204060);
    WatermarkInfo w = Sample('1');
    w.opacity = 1.0;
    CWatermarkEditorDlg editor(w, nullptr);
    editor.InitDialog();
    Bitmap32 shown;
    // The answer must be queued before the command, because OnCommand runs the dialog modally. The
    // bitmap is copied out here since the dialog does not outlast the call.
    m_modal.Then([&shown](CVadroDlg& dialog) {
        auto& preview = dynamic_cast<CPreviewImageDlg&>(dialog);
        EXPECT_EQ(preview.GetBannerText().toStdString(), "Preview your watermark");
        shown = preview.GetPictureWnd()->GetBitmap();
        return IDOK;
    });
    EXPECT_TRUE(editor.OnCommand(12395));
    ASSERT_EQ(shown.Width(), 640);
    ASSERT_EQ(shown.Height(), 480);
    int marked = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x < shown.Width(); ++x) {
            const std::uint8_t* p = shown.Pixel(x, y);
            if (p[0] != 0x60 || p[1] != 0x40 || p[2] != 0x20)
                ++marked;
        }
    EXPECT_GT(marked, 100) << "watermarked";
    std::string remembered;
    ASSERT_EQ(m_host.Options().GetStdString("WatermarkPreviewFile", remembered), 1);
    EXPECT_NE(remembered.find("photo.png"), std::string::npos);

    // With a shared album holding files, the album picker opens on the
    // remembered album, and the choice is kept.
    m_host.sharedAlbumWithFiles = true;
    m_pickers.album = "ALBUM";
    m_pickers.asked.clear();
    m_modal.Then([](CVadroDlg&) { return IDOK; });
    // This run picks the album and stores the choice. The log is then cleared, so the single entry
    // checked at the end comes from the next run, which must pass the stored album to the picker.
    EXPECT_TRUE(editor.OnCommand(12395));
    m_pickers.asked.clear();
    m_modal.Then([](CVadroDlg&) { return IDOK; });
    EXPECT_TRUE(editor.OnCommand(12395));
    ASSERT_EQ(m_pickers.asked.size(), 1u);
    EXPECT_EQ(m_pickers.asked[0], "album:ALBUM");
}
