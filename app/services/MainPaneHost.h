#pragma once

#include <QRect>

class IWorkspaceHost;

// What the panes inside the main pane call of it.
class IMainPaneHost {
public:
    virtual ~IMainPaneHost() = default;
    // The main pane's window rectangle in screen coordinates grown by 2 on
    // every side: the panes paint their gradients over it, so that it runs
    // on across the three columns.
    virtual QRect GetBackgroundRect() const = 0;
    virtual IWorkspaceHost* GetWorkspacePane() = 0;
};
