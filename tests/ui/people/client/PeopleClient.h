#pragma once

#include "core/live/LiveEvent.h"
#include "core/live/RefCounted.h"
#include "core/runtime/CurrentInstance.h"
#include "core/threads/PPL_Event.h"
#include "database/albums/AlbumContactNotifier.h"
#include "netcore/requests/AlbumContactNotifier.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CContactTreeModel;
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
//   pane <0|1>                      a new contact pane's tree over the
//                                   session's contacts and their albums, with
//                                   "ShowAdultContent" as given; it follows no
//                                   collection events, reading a contact's
//                                   presence as it stands
//   expand <contact>                the member opens the contact's row; a
//                                   list asked for is waited for and taken as
//                                   the pane takes it: "ok <lists asked>
//                                   <album row>..." of the rows below the
//                                   contact, a sub-album as "<parent>/<name>"
class PeopleClient {
public:
    explicit PeopleClient(CLiveOption& settings);
    ~PeopleClient();
    PeopleClient(const PeopleClient&) = delete;
    PeopleClient& operator=(const PeopleClient&) = delete;

    std::optional<std::string> Run(const std::string& line);

private:
    std::string Find(const std::string& mode, const std::string& text);
    std::string Expand(const std::string& contact);

    CLiveOption& m_settings;
    std::unique_ptr<CContactTreeModel> m_tree;
    // The album lists the tree asked for since it was made; their answers
    // come on the event.
    int m_listsAsked = 0;
    const RefPtr<CLiveEvent> m_albumReplies;
    const std::unique_ptr<PPL_Event> m_albumReplied;
    const std::uint32_t m_albumCookie;
    CAlbumContactNotifier m_notifier;
    CurrentInstance<IAlbumContactNotifier>::Scope m_current{m_notifier};
};

} // namespace tulk::test
