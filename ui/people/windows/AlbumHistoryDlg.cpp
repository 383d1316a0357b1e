/*
 * Picks the albums kind for the shared history dialog, which does the rest.
 */
#include "ui/people/windows/AlbumHistoryDlg.h"

CAlbumHistoryDlg::CAlbumHistoryDlg(QWidget* parent, CLiveOption* settings)
    : CViewHistoryDlg(ViewHistoryKind::Albums, parent, settings)
{
}
