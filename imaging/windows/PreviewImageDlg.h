#pragma once

#include "platform/image/Bitmap32.h"
#include "ui/controls/VadroDlg.h"

#include <QSize>

class CPLBmpWnd;

// "Preview": one picture in a dialog that sizes itself to it, fitted into
// 640 x 480 (small pictures are enlarged), with a Close button below.
class CPreviewImageDlg : public CVadroDlg {
public:
    CPreviewImageDlg(const Bitmap32& picture, unsigned bannerTextId, QWidget* parent);

    // The size the picture is shown at, once the dialog is initialised.
    QSize GetDisplaySize() const { return m_display; }
    CPLBmpWnd* GetPictureWnd() const { return m_pictureWnd; }

protected:
    bool OnInitDialog() override;

private:
    Bitmap32 m_picture;
    CPLBmpWnd* m_pictureWnd = nullptr;
    QSize m_display;
};
