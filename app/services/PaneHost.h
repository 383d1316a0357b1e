#pragma once

#include <QWidget>

// The nearest window above `window` (its parent, then the parent's parent, and
// so on) that implements Host, or null: how a pane reaches the pane that holds
// it without knowing its class.
template <class Host>
Host* FindPaneHost(const QWidget& window)
{
    for (QWidget* above = window.parentWidget(); above != nullptr; above = above->parentWidget()) {
        if (auto* host = dynamic_cast<Host*>(above))
            return host;
    }
    return nullptr;
}
