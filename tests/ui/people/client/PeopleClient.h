#pragma once

#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumContactNotifier.h"
#include "netcore/requests/AlbumContactNotifier.h"

#include <optional>
#include <string>

class CLiveOption;

namespace tulk::test {

// The people windows' commands over a headless sign-in client, with the
// session's way to the contacts made current as the program makes it.
// Answers:
//   find <email|name> <text>        the find dialog's search, waited for:
//                                   "ok <status id> <guid>..." of the rows,
//                                   "error refused <message id>", "error <text>"
//   addfound <guid> <user> <alias>  the find dialog's add of that row:
//                                   "ok added|listed|nothing"
//   ignore <guid>                   the member goes on the ignored list
//   casual <guid> <name>            a casual contact ("0004") of that name
//   permits <contact|group> <guid> [<album>...]
//                                   the permissions dialog's OK with those
//                                   top-level albums granted
class PeopleClient {
public:
    explicit PeopleClient(CLiveOption& settings) : m_settings(settings) {}

    std::optional<std::string> Run(const std::string& line);

private:
    std::string Find(const std::string& mode, const std::string& text);

    CLiveOption& m_settings;
    CAlbumContactNotifier m_notifier;
    CurrentInstance<IAlbumContactNotifier>::Scope m_current{m_notifier};
};

} // namespace tulk::test
