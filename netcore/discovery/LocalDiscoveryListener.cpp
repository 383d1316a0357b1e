/*
 * Listens for discovery datagrams, answers queries and reports announced peers to the application.
 * Run blocks its thread in a receive loop until a socket error or a Stop from another thread. The
 * mutex guards the stop and receiving flags and the opening and closing of the socket, but it is
 * not held while waiting for data. Handle runs on the loop's thread, so a slow event handler
 * delays the next datagram.
 */
#include "netcore/discovery/LocalDiscoveryListener.h"

#include "core/runtime/Log.h"
#include "netcore/discovery/DiscoveryDatagram.h"
#include "netcore/discovery/IDiscoveryCore.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/discovery/LocalDiscovery.h"
#include "netcore/peers/PeerBody.h"
#include "protocol/VNCResult.h"

#include <sys/socket.h>

#include <array>
#include <string>
#include <utility>

LocalDiscoveryListener::LocalDiscoveryListener(const Settings& settings, IDiscoveryCore& core)
    : m_settings(settings), m_core(core)
{
}

int LocalDiscoveryListener::Run()
{
    {
        std::lock_guard lock(m_mutex);
        // An open socket marks a listener in use, so a second Run leaves the first one's socket
        // alone.
        if (m_socket.IsOpen())
            return VNC_AlreadyRunning;
        if (m_stopping)
            return VNC_OK; // stopped before it began
        if (m_socket.OpenDatagram() != PPL_OK)
            return VNC_StackFailure;
        (void)m_socket.SetReuseAddress(true);
        PPL_SockAddr local;
        local.SetAddress(m_settings.listenAddress);
        local.SetPort(m_settings.port);
        if (m_socket.Bind(local) != PPL_OK)
            return VNC_CannotBind;
        // Set under the same lock as the bind, so Stop sees either no loop to wake or one that
        // will close the socket itself.
        m_receiving = true;
    }
    // A configured address wins; the host lookup is made only when the setting is 0.
    const std::uint32_t own = m_settings.ownAddress != 0 ? m_settings.ownAddress : GetLocalHostAddress();
    // One byte more than a datagram may have, so that a longer one shows.
    std::array<std::uint8_t, kMaxDiscoveryDatagram + 1> buffer{};
    for (;;) {
        PPL_SockAddr sender;
        // Waits without the mutex; holding it here would keep Stop from ever getting in to end the
        // wait.
        const int received = m_socket.ReceiveFrom(buffer.data(), buffer.size(), sender);
        {
            std::lock_guard lock(m_mutex);
            // Tested before the receive result, because a shutdown wakes the call with nothing
            // useful; an ordinary stop is thus not logged as a socket error.
            if (m_stopping)
                break;
        }
        if (received < 0) {
            PPL_LogPrint(3, "LocalDiscoveryListener: A socket error occurred.");
            break;
        }
        std::uint32_t from = 0;
        (void)sender.GetAddress(from);
        // A broadcast can come back to its sender, so datagrams from this host's own address are
        // skipped; otherwise the client would answer its own queries.
        if (from != own)
            Handle(buffer.data(), received, sender);
    }
    std::lock_guard lock(m_mutex);
    m_socket.Close();
    m_receiving = false;
    return VNC_OK;
}

// Decodes one datagram and acts on it. Queries are answered to the configured answerTo address,
// not to the sender, and a document with neither child is ignored.
void LocalDiscoveryListener::Handle(const std::uint8_t* bytes, int length, const PPL_SockAddr& sender)
{
    LocalDiscovery document;
    // A datagram over the limit is dropped; the listener goes on.
    if (!DecodeDiscoveryDatagram(bytes, static_cast<std::size_t>(length), document))
        return;
    std::string from;
    (void)sender.ToString(from);
    if (document.query) {
        PPL_LogPrint(1, "UDP Query received from: %s", from.c_str());
        (void)SendDiscoveryAnnounce(m_core, m_settings.answerTo);
    } else if (document.announce) {
        const LocalDiscovery::Announce& announce = *document.announce;
        // The id becomes a key of the application's records.
        if (!IsPeerClientId(announce.ClientGUID))
            return;
        PPL_LogPrint(1, "UDP Announce received from: %s", from.c_str());
        m_core.GetEventHandler()->OnLocalPeerFound(announce.ClientGUID, announce.Username, announce.Alias);
    }
}

int LocalDiscoveryListener::Stop()
{
    std::lock_guard lock(m_mutex);
    // The flag is set even when no socket is open, so a Run that comes later returns at once. Only
    // the first Stop on an open socket gets VNC_OK; a repeated one gets VNC_NotRunning.
    const bool wasStopping = std::exchange(m_stopping, true);
    if (!m_socket.IsOpen() || wasStopping)
        return VNC_NotRunning;
    PPL_LogPrint(1, "Local Discovery Listener shutting down...");
    if (!m_receiving) {
        m_socket.Close(); // bound nowhere: no loop to end
        return VNC_OK;
    }
    // Closing alone leaves a blocked receive waiting; shutting the socket
    // down wakes it, and the loop closes it.
    (void)shutdown(m_socket.GetHandle(), SHUT_RDWR);
    return VNC_OK;
}
