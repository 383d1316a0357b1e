#pragma once

#include "core/settings/LiveOption.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSelfManagedCollection;

namespace tulk::test {

class PeerClient;

// Chat between the rig's clients as the program's chat windows hold it: one
// conversation (the window-free chat session) per peer. Sent lines and
// typing notices go out as the chat window sends them; a peer's chat is
// answered by the program's own peer request dispatcher, which refuses a
// blocked member, and lands in the conversation. Needs the profile that
// "album" opens for the blocked list and the contact records. What arrives
// is taken into the conversation by the next command. Commands:
//   chat <peer> <text...>     sends the text: "ok"; the reply comes as the
//                             event "chatreply <peer>"
//   typing <peer> <keys>      that many key presses in the input box
//   transcript <peer>         "ok <escaped history, as the log saves it>"
//   chatstatus <peer>         the status text once due notices are cleared:
//                             "ok <escaped text>"
//   block <peer>              adds the peer to the blocked members
//   chatlog <peer> <path>     appends the conversation to the file
//   presence <status>         this member's own status ("0004": chat
//                             unavailable), as the access rules read it
//   invite <peer> <type> <rating>  an invitation to a made-up album ("0009")
//                             or file with a 96 x 96 picture
//   viewed <album> <owner>    the report the main pane sends when this
//                             member opens the owner's album
//   sendfile <peer>           a picture of this member's private album
//                             "Diary" (made at first use) sent as the chat
//                             window's Send File sends it: "ok <album the
//                             file is shared through> <diary> <file>"
// Events: "chatreply <peer>", "chatshown <peer>" (a peer's line shown),
// "chatwriting <peer>".
class PeerChat {
public:
    // The own name of the lines this member sends.
    PeerChat(PeerClient& client, const std::string& userName);
    ~PeerChat();
    PeerChat(const PeerChat&) = delete;
    PeerChat& operator=(const PeerChat&) = delete;

    void Attach();

private:
    class Conversation;
    class ReplyHandler;
    class RequestHost;

    // The conversation with the peer, made at first use; main thread only.
    Conversation& With(const std::string& peerId);
    // Work for the conversations from the core's threads, which call with
    // the core's lock held: queued, and run by the next command.
    void Post(std::function<void()> work);
    void RunPosted();
    std::string Chat(const std::vector<std::string>& args);
    std::string Typing(const std::vector<std::string>& args);
    std::string Transcript(const std::vector<std::string>& args);
    std::string Status(const std::vector<std::string>& args);
    std::string Block(const std::vector<std::string>& args);
    std::string SaveLog(const std::vector<std::string>& args);
    std::string Invite(const std::vector<std::string>& args);
    std::string Presence(const std::vector<std::string>& args);
    std::string Viewed(const std::vector<std::string>& args);
    std::string SendFile(const std::vector<std::string>& args);

    PeerClient& m_client;
    CLiveOption m_settings;
    const std::unique_ptr<CSelfManagedCollection> m_contacts;
    std::map<std::string, std::unique_ptr<Conversation>> m_conversations;
    std::mutex m_postedMutex;
    std::deque<std::function<void()>> m_posted;
};

} // namespace tulk::test
