#pragma once

#include "core/runtime/CurrentInstance.h"
#include "database/albums/AlbumContactNotifier.h"
#include "netcore/requests/AlbumContactNotifier.h"

#include <optional>
#include <string>

namespace tulk::test {

// The album pane's commands over a headless sign-in client, with the
// session's way to the contacts made current as the program makes it.
// Answers the album commands of the client program:
//   rename <album> <name>         the pane's rename of an own album
//   permitone <album> <contact>   the permissions dialog adding the contact
//                                 to the album's private access list, OK
class AlbumClient {
public:
    std::optional<std::string> Run(const std::string& line);

private:
    CAlbumContactNotifier m_notifier;
    CurrentInstance<IAlbumContactNotifier>::Scope m_current{m_notifier};
};

} // namespace tulk::test
