/*
 * Keeps the dialog's controls placed from a layout table: initialization reads their designed
 * sizes, lays them out and derives the window's size limits, and later resizes and splitter moves
 * place them again.
 */
#include "ui/controls/SizeableVadroDlg.h"

#include <QResizeEvent>

CSizeableVadroDlg::CSizeableVadroDlg(int templateId, QWidget* parent, unsigned bannerTextId, int bannerBitmapId,
                                     LayoutEntry* layoutTable)
    : CVadroDlg(templateId, parent, bannerTextId, bannerBitmapId), m_winMgr(layoutTable)
{
}

bool CSizeableVadroDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // Must come before LayOut, which moves the controls and would replace the designed sizes read
    // here.
    m_winMgr.TakeFitSizesFromWindows(*this);
    LayOut();
    MinMaxInfo limits;
    m_winMgr.OnGetMinMaxInfo(*this, limits);
    setMinimumSize(limits.minTrackSize);
    setMaximumSize(limits.maxTrackSize);
    return true;
}

void CSizeableVadroDlg::LayOut()
{
    m_winMgr.ComputeLayout(*this);
    m_winMgr.MoveChildWindows(*this);
}

void CSizeableVadroDlg::resizeEvent(QResizeEvent* event)
{
    CVadroDlg::resizeEvent(event);
    // Earlier resizes are skipped, since OnInitDialog makes the first layout itself.
    if (IsInitialized())
        LayOut();
}

bool CSizeableVadroDlg::OnWinMgr(int id, LayoutNotify& notify)
{
    if (notify.code != WINMGR_SPLITTER_MOVED)
        return false;
    LayoutEntry* entry = m_winMgr.FindEntry(id);
    if (entry == nullptr)
        return false;
    m_winMgr.MoveSplitter(*entry, notify.dx, notify.dy, this);
    m_winMgr.MoveChildWindows(*this);
    return true;
}
