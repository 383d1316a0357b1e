#pragma once

#include "ui/controls/TitledTreePane.h"

#include <functional>
#include <utility>

class CHeaderInfoCtrl;

// The contact pane at the right of the main window: its title row ("add"
// fires UI_CONTACTS_ADD, "more" UI_CONTACTS_MORE), the inbox header and the
// contact tree, empty until the contacts are listed there.
class CContactPane : public CTitledTreePane {
public:
    static constexpr int kTitleId = 59668;
    static constexpr int kAddId = 59669;
    static constexpr int kMoreId = 59670;
    static constexpr int kInboxHeaderId = 59672;
    static constexpr int kTreeId = 59673;

    explicit CContactPane(QWidget* parent = nullptr);

    // The inbox header tells how many inbox items are unread.
    void RefreshInboxHeader(int unread);
    [[nodiscard]] CHeaderInfoCtrl& InboxHeader() const { return *m_inboxHeader; }
    // What a click on the inbox header's link runs, with the pane as the
    // dialog's parent: the application's inbox window.
    void SetInboxOpener(std::function<void(QWidget* parent)> open) { m_openInbox = std::move(open); }

private:
    CHeaderInfoCtrl* m_inboxHeader;
    std::function<void(QWidget*)> m_openInbox;
};
