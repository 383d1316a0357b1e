#pragma once

#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

#include <QWidget>

#include <vector>

class QListWidget;

// The search pane of the workspace, above the title strip: collapsed (no
// height) until the workspace's "Search" button opens it; open, it is 80
// dialog units high and shows the result list.
class CSearchPane : public QWidget, public IWinMgrClient {
public:
    static constexpr int kResultListId = 59730;

    explicit CSearchPane(QWidget* parent = nullptr);

    bool IsCollapsed() const { return m_collapsed; }
    // Opens or closes the pane: the workspace's "Search" button reads "Hide"
    // while it is open (and the pane has the focus), "Search" again when it
    // closes; then the parent lays itself out again.
    void ToggleCollapsed();
    // The height a size query gets: 0 collapsed.
    int DesiredHeight() const;
    QListWidget& ResultList() const { return *m_results; }

    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<LayoutEntry> m_table;
    CWinMgr m_winMgr;
    QListWidget* m_results;
    bool m_collapsed = true;
};
