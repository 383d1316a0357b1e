#pragma once

#include "ui/people/windows/ViewHistoryDlg.h"

// "History" of the member's albums that contacts viewed.
class CAlbumHistoryDlg : public CViewHistoryDlg {
public:
    CAlbumHistoryDlg(QWidget* parent, CLiveOption* settings);
};
