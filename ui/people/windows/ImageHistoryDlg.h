#pragma once

#include "ui/people/windows/ViewHistoryDlg.h"

// "History" of the member's files that contacts viewed or downloaded.
class CImageHistoryDlg : public CViewHistoryDlg {
public:
    CImageHistoryDlg(QWidget* parent, CLiveOption* settings);
};
