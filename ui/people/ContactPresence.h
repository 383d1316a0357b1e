#pragma once

#include <string>

// The user's own presence as the contact pane shows and changes it: the
// status header's text and icon, the presence menu's items, the choices of
// that menu and the automatic away state while the user is idle. The status
// itself is netcore's ("OnlineStatus" and the sticky one).
class CContactPresence {
public:
    // The presence menu's commands.
    static constexpr int kOnline = 2077;
    static constexpr int kOffline = 2076;
    static constexpr int kAvailable = 10123;
    static constexpr int kAway = 10124;
    static constexpr int kBusy = 10125;
    static constexpr int kUnavailable = 10190;
    static constexpr int kMyProfile = 2075;
    static constexpr int kCancelSignIn = 100;

    // How the menu's items show.
    struct MenuState {
        bool onlineChecked = false;
        bool onlineEnabled = true;
        bool offlineChecked = false;
        bool offlineEnabled = true;
        bool chatStatusEnabled = false;
        int checkedChatStatus = 0; // the command of the current status, 0 for none
        bool cancelSignIn = false; // a separator and "Cancel Sign in" at the end
    };
    static MenuState GetMenuState(bool signedIn, bool signingIn, const std::string& status);

    // The status code a chat-status command sets; empty for other commands.
    static std::string StatusOfCommand(int command);
    // The status header's text and icon for a status code.
    static unsigned StatusTextId(const std::string& status);
    static int StatusIconId(const std::string& status);

    // Idle: an available user becomes away, the sticky status kept. Back:
    // while signed in, the sticky status again.
    static void OnEnterIdle();
    static void OnExitIdle();
};
