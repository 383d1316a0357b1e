/*
 * Fixes the shared history window to its Files kind.
 */
#include "ui/people/windows/ImageHistoryDlg.h"

CImageHistoryDlg::CImageHistoryDlg(QWidget* parent, CLiveOption* settings)
    : CViewHistoryDlg(ViewHistoryKind::Files, parent, settings)
{
}
