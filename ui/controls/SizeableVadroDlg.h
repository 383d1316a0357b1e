#pragma once

#include "ui/controls/VadroDlg.h"
#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

// A resizable dialog whose controls a layout table places; the controls'
// designed sizes are the defaults of the table's fit entries.
class CSizeableVadroDlg : public CVadroDlg, public IWinMgrClient {
public:
    CSizeableVadroDlg(int templateId, QWidget* parent, unsigned bannerTextId, int bannerBitmapId,
                      LayoutEntry* layoutTable);

    CWinMgr& WinMgr() { return m_winMgr; }
    // Moves the border of a splitter bar that was dragged.
    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    // Places every control of the table in the window as it is now.
    void LayOut();

private:

    CWinMgr m_winMgr;
};
