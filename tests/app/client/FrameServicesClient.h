#pragma once

#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "core/runtime/CurrentInstance.h"
#include "netcore/requests/AlbumContactNotifier.h"
#include "ui/controls/UiTheme.h"

#include <optional>
#include <string>

class CLiveOption;
class INetworkCoreSource;

namespace tulk::test {

// What the sign-in client adds for the frame services' demonstration: the
// program's frame services over the session, as the main window's commands
// reach them, with the relay connections the status dialog lists.
//     albumschanged     the frame's notice of a change to the albums: "ok"
//     connections       the connection status dialog's rows: "ok <peer
//                       column>@<host column>|..."
//     copy <file>       "ok <DecodeState> <bytes of the copy in the media
//                       file cache, or none>"
class FrameServicesClient {
public:
    // The connections listed are those of the core `cores` runs.
    FrameServicesClient(CLiveOption& settings, const INetworkCoreSource& cores);

    // The answer of a line this client knows; nothing for any other.
    std::optional<std::string> Run(const std::string& line);

private:
    std::string Connections();
    std::string Copy(const std::string& file);

    CLiveOption& m_settings;
    // The contacts are told of album changes as the program's session tells them.
    CAlbumContactNotifier m_notifier;
    CurrentInstance<IAlbumContactNotifier>::Scope m_notifierScope{m_notifier};
    CRelayConnectionStatus m_connections;
    CDefaultFrameServices m_services{GetUiTheme(), m_connections};
};

} // namespace tulk::test
