#pragma once

#include "app/QtSoundPlayer.h"
#include "ui/people/InboxIndicator.h"

#include <QObject>

class CLiveOption;

// The inbox's signals in the program: the inbox sound, played on the UI
// thread (the notices that ask for it run on network threads). The contact
// pane has no unread header yet, so the count goes nowhere. Lives on the UI
// thread for the life of the application.
class CAppInboxIndicator : public IInboxIndicator {
public:
    explicit CAppInboxIndicator(CLiveOption& userSettings);

    void ShowUnreadCount(int unread) override;
    void PlayInboxSound() override;

private:
    CLiveOption& m_settings;
    // Receives the queued calls on the UI thread.
    QObject m_uiThread;
    CQtSoundPlayer m_player;
};
