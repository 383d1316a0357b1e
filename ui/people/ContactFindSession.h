#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CLiveEvent;
class CLiveOption;
namespace csm {
class message;
}

// One member the directory found.
struct FoundPeer {
    std::string guid;
    std::optional<std::string> name;
    std::string username;
    std::string alias;
    std::string status;
};

// The search choices, kept in the per-user options "SearchContactType" (1 by
// e-mail), "SearchPeerOnline" and "SearchPeerPublic".
struct FindChoices {
    bool byEmail = false;
    bool onlineOnly = false;
    bool publicOnly = false;
};

// What the find and add dialog does, without a window: it asks the server's
// member directory ("FindPeer") by e-mail address or by name, reads the
// answer into rows, and adds a chosen member to the contact list. One search
// at a time; its answer comes on the caller's reply event. The adds wait for
// the database: user-interface thread only.
class CContactFindSession {
public:
    // The directory answers at most this many before it says so.
    static constexpr std::size_t kMaxMatches = 40;

    enum class Start { Sent, EmptyText, BadEmail, Refused };
    enum class Added { Nothing, AlreadyListed, Added };

    struct Reply {
        unsigned statusId = 0;   // the status line's text; 0 for an empty line
        std::string error;       // the server's words for a failure; empty when none
        std::vector<FoundPeer> peers;
    };

    // The options the choices are read from and kept in; none keeps nothing.
    explicit CContactFindSession(CLiveOption* settings) : m_settings(settings) {}

    FindChoices Choices() const;
    // Stores the choices, checks the text and sends the request with the
    // event; EmptyText and BadEmail send nothing (the member is told 8142 and
    // 8205), Refused when the core would not take it.
    Start Find(const std::string& text, const FindChoices& choices, CLiveEvent* replyEvent);
    bool Pending() const { return m_pending; }

    // The answer fired as (result, request, reply): the rows without this
    // member and ignored members, every one of them even past kMaxMatches.
    Reply OnReply(int result, const csm::message* request, const csm::message* reply);

    // The member becomes a confirmed contact (ThemToMeTypeFlag "0003") and is
    // told so (NotifyContactAction); Nothing for this member himself,
    // AlreadyListed for a confirmed contact.
    static Added Add(const FoundPeer& peer);

private:
    CLiveOption* m_settings;
    bool m_pending = false;
};
