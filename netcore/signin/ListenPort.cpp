/*
 * Finds the TCP port the relay listens on and the IPv4 address that goes with it. ChooseListenPort
 * walks upward from a starting port, testing each with IsPortFree and then, if forwarding is on,
 * offering it to the caller's mapper. Once a port is chosen, GetLocalIPAddress fills in the
 * address, and both values go into the user settings, so the next search starts from the port
 * found last. IsPortFree closes its probe socket again, so a port is not reserved between this
 * choice and the listener's own bind.
 */
#include "netcore/signin/ListenPort.h"

#include "core/settings/LiveOption.h"
#include "netcore/shared/NetworkApplication.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kDefaultListenPort = 5272;
constexpr int kPortWindow = 1000;

bool Resolve(const std::string& host, in_addr& out)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// The path is cut off before '@' and ':' are looked for, so that those characters inside a path or
// query are not taken for a user name or a port. For example, user@host:8080/dir becomes
// user@host:8080, then host:8080, then host. An unset URL gives an empty name.
std::string DirectoryHost()
{
    std::string url;
    if (INetworkApplication* const app = GetNetworkApplication(); app && app->GlobalSettings())
        (void)app->GlobalSettings()->GetStdString("NetworkDirectoryURL", url);
    const std::size_t scheme = url.find("://");
    std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    return rest.substr(0, rest.find(':'));
}

} // namespace

bool GetLocalIPAddress(std::string& address)
{
    in_addr host {};
    const std::string name = DirectoryHost();
    if (!name.empty() && Resolve(name, host)) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd >= 0) {
            sockaddr_in to {};
            to.sin_family = AF_INET;
            to.sin_port = htons(1024);
            to.sin_addr = host;
            sockaddr_in local {};
            socklen_t length = sizeof(local);
            // Connecting a UDP socket sends no packet; it makes the system pick a route, and
            // getsockname then tells the local address of that route.
            const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
                            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
            close(fd);
            if (ok && local.sin_addr.s_addr != 0) {
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
                address = text;
                return true;
            }
        }
    }
    char hostname[256] = {};
    if (gethostname(hostname, sizeof(hostname) - 1) != 0)
        return false;
    in_addr own {};
    if (!Resolve(hostname, own))
        return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &own, text, sizeof(text));
    address = text;
    return true;
}

bool IsPortFree(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in any {};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<std::uint16_t>(port));
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof(any)) == 0;
    close(fd);
    return free;
}

bool IsUPnPForwardingOn()
{
    std::uint32_t upnp = 1;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetDWORD("UseUPNPPortForwarding", upnp);
    return upnp != 0;
}

bool ChooseListenPort(int& port, std::string& address, const PortMapper& mapper, int from)
{
    CLiveOption* const settings = GetUserSettings();
    std::uint32_t start = static_cast<std::uint32_t>(from);
    // An explicit start wins over the stored port; a stored 0 counts as unset.
    if (from <= 0 && (settings == nullptr || !settings->GetDWORD("ListenPort", start) || start == 0))
        start = kDefaultListenPort;
    const bool upnp = IsUPnPForwardingOn();

    // Busy answers of the gateway move the search on, but never past the
    // window of ports that the search may look at.
    int candidate = static_cast<int>(start);
    // From 5272 the search looks at 5272 to 6271; a start above 65535 finds nothing.
    const int end = candidate + kPortWindow;
    bool chosen = false;
    for (; candidate < end && candidate <= 65535; ++candidate) {
        if (!IsPortFree(candidate))
            continue;
        // Only the answer 1 skips a port. A gateway that cannot map at all still leaves the port
        // chosen, without a mapping.
        if (upnp && mapper && mapper(candidate, "Project Tulk") == 1)
            continue;
        chosen = true;
        break;
    }
    if (!chosen)
        return false;
    // A failed address lookup does not fail the choice; the address is then returned and stored
    // empty.
    address.clear();
    (void)GetLocalIPAddress(address);
    if (settings != nullptr) {
        settings->SetDWORD("ListenPort", static_cast<std::uint32_t>(candidate), false);
        settings->SetString("IPAddress", address, false);
    }
    port = candidate;
    return true;
}
