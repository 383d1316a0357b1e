#pragma once

// What the inbox's arrival procedure asks of the windows above it: the
// contact pane's unread header and the inbox sound. The application makes
// one current (CurrentInstance) for a session. Both are called on the
// server-response and peer threads: an implementation posts to its UI
// thread and never waits for it.
class IInboxIndicator {
public:
    virtual ~IInboxIndicator() = default;
    // The contact pane shows the number of unread items.
    virtual void ShowUnreadCount(int unread) = 0;
    // The inbox sound (theme sound 1), when the user plays sounds.
    virtual void PlayInboxSound() = 0;
};
