#pragma once

#include "app/QtSoundPlayer.h"
#include "ui/people/InboxIndicator.h"

#include <QObject>

class CLiveOption;
class UiTheme;

// The inbox's signals in the program: the unread count in the contact
// pane's inbox header and the inbox sound, both on the UI thread (the
// notices that ask for them run on network threads). Lives on the UI thread
// for the life of the application.
class CAppInboxIndicator : public IInboxIndicator {
public:
    CAppInboxIndicator(const UiTheme& theme, CLiveOption& userSettings);

    void ShowUnreadCount(int unread) override;
    void PlayInboxSound() override;

private:
    const UiTheme& m_theme;
    CLiveOption& m_settings;
    // Receives the queued calls on the UI thread.
    QObject m_uiThread;
    CQtSoundPlayer m_player;
};
