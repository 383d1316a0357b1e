#pragma once

#include "ui/controls/WinMgr.h"
#include "ui/controls/WinMgrClient.h"

#include <QWidget>

#include <memory>
#include <vector>

class CSimpleSearchDlg;
class UiTheme;
class ISearchBarHost;

// The search pane of the workspace, above the title strip: collapsed (no
// height) until the workspace's "Search" button opens it; open, it is 80
// dialog units high and holds the search bar, 4 pixels in from its sides
// and its bottom.
class CSearchPane : public QWidget, public IWinMgrClient {
public:
    static constexpr int kSearchBarId = 59730;

    // Without a host the bar searches in the program's session.
    explicit CSearchPane(const UiTheme& theme, QWidget* parent = nullptr, ISearchBarHost* host = nullptr);
    ~CSearchPane() override;

    bool IsCollapsed() const { return m_collapsed; }
    // Opens or closes the pane: the workspace's "Search" button reads "Hide"
    // while it is open (and the search bar has the focus), "Search" again
    // when it closes; then the parent lays itself out again.
    void ToggleCollapsed();
    // The height a size query gets: 0 collapsed.
    int DesiredHeight() const;
    CSimpleSearchDlg& SearchBar() const { return *m_bar; }

    bool OnWinMgr(int id, LayoutNotify& notify) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const UiTheme& m_theme;
    std::unique_ptr<ISearchBarHost> m_ownHost;
    std::vector<LayoutEntry> m_table;
    CWinMgr m_winMgr;
    CSimpleSearchDlg* m_bar;
    bool m_collapsed = true;
};
