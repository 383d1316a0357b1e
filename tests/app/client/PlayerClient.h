#pragma once

#include "ui/controls/MessageDlg.h"

#include <QTimer>

#include <optional>
#include <string>
#include <vector>

class CLiveOption;
class CMediaPlayerWnd;

namespace tulk::test {

// What the sign-in client adds for the player's demonstration: the
// program's media player window (offscreen) as the stream manager's player,
// in place of the headless one. Each line first delivers the window's
// waiting events.
//     wplay <owner> <file>  plays a contact's video, known to the database
//                           as the owner's "film.mp4", through the viewers'
//                           entry: "ok"
//     wstate              "ok <graph 0|1> <stream 0|1> <Close File enabled
//                           0|1> <local path or -> | <information title>"
//     wtitles             "ok <title>|<title>|...": the information titles
//                           the window showed since the last wplay, in
//                           order, each change once
//     wcached <file>      "ok <0|1>": the file's received copy is in the
//                           media cache
//     wpicture            "ok <seconds> <red>": the information strip's
//                           current time in seconds, and the red of the
//                           middle of the picture the window shows (-1
//                           without one)
//     wmodals             "ok <n>": the modal windows and messages that
//                           stood in the program since it started, each
//                           closed as it was seen (nobody answers them)
//     set <option> <n>    the profile's numeric option: "ok"
//     stopwriters         the streams this client serves are stopped: "ok <n>"
class PlayerClient {
public:
    explicit PlayerClient(CLiveOption& settings);
    ~PlayerClient();
    PlayerClient(const PlayerClient&) = delete;
    PlayerClient& operator=(const PlayerClient&) = delete;

    // The answer of a line this client knows; nothing for any other.
    std::optional<std::string> Run(const std::string& line);
    // While off, modal windows are left to the caller, who answers them.
    void CloseModals(bool close)
    {
        if (close)
            m_modalWatch.start();
        else
            m_modalWatch.stop();
    }

private:
    void DeliverEvents();
    std::string Play(const std::string& owner, const std::string& file);
    std::string State();
    std::string Picture();
    std::string Cached(const std::string& file);
    std::string StopWriters();

    CLiveOption& m_settings;
    CMediaPlayerWnd* m_player = nullptr;
    std::vector<std::string> m_titles;
    MessageDlgRunner m_previousRunner;
    QTimer m_modalWatch;
    int m_modals = 0;
};

} // namespace tulk::test
