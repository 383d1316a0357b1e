/*
 * Sizes the dialog around its picture when it is initialised: the hidden anchor control gives the
 * picture's top left corner, and the difference between the anchor's size and the shown size is
 * how far the dialog grows or shrinks.
 */
#include "imaging/windows/PreviewImageDlg.h"

#include "imaging/thumbnails/SizePresets.h"
#include "imaging/windows/WatermarkTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/PLBmpWnd.h"

#include <cmath>

namespace {

constexpr int kAnchor = 12394;
constexpr int kBannerBitmap = 16045;

} // namespace

CPreviewImageDlg::CPreviewImageDlg(const Bitmap32& picture, unsigned bannerTextId, QWidget* parent)
    : CVadroDlg(WatermarkTemplate(IDD_PREVIEW_IMAGE), parent, bannerTextId, kBannerBitmap), m_picture(picture)
{
    SetIdleUpdateUI(true);
}

bool CPreviewImageDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    const QRect anchor = GetDlgItemRect(kAnchor);
    HideDlgItem(kAnchor);
    int boxWidth = 0;
    int boxHeight = 0;
    GetSizeForPreset(0, boxWidth, boxHeight);
    int shownWidth = boxWidth;
    int shownHeight = boxHeight;
    if (!m_picture.IsEmpty()) {
        // The smaller ratio decides, so both sides fit. In a box of 640 x 480, a picture of 1600 x
        // 900 gives 0.4 and 0.53: the width stays 640 and the height becomes 360. An empty picture
        // skips this and keeps the whole box.
        const double rx = static_cast<double>(boxWidth) / m_picture.Width();
        const double ry = static_cast<double>(boxHeight) / m_picture.Height();
        if (rx < ry)
            shownHeight = static_cast<int>(std::lround(m_picture.Height() * rx));
        else
            shownWidth = static_cast<int>(std::lround(m_picture.Width() * ry));
    }
    m_display = QSize(shownWidth, shownHeight);
    const int dx = shownWidth - anchor.width();
    const int dy = shownHeight - anchor.height();
    resize(width() + dx, height() + dy);
    // The button is centred under the picture and follows the bottom edge by the same dy as the
    // dialog.
    const QRect close = GetDlgItemRect(IDOK);
    MoveDlgItem(IDOK, QRect(anchor.left() + (shownWidth - close.width()) / 2, close.top() + dy, close.width(),
                            close.height()));
    m_pictureWnd = new CPLBmpWnd(Qt::black, false, this);
    m_pictureWnd->setGeometry(anchor.left(), anchor.top(), shownWidth, shownHeight);
    Bitmap32 shown = m_picture;
    if (!shown.IsEmpty())
        (void)m_pictureWnd->SetBitmap(shown, static_cast<unsigned>(shownWidth), static_cast<unsigned>(shownHeight),
                                      false);
    m_pictureWnd->show();
    return true;
}
