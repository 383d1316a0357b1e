/*
 * Packs discovery documents into datagrams, unpacks them and sends them. The senders build on one
 * another: a query or an announcement becomes a LocalDiscovery document, which is encoded and then
 * sent from a socket opened for that one datagram. Decoding checks the header before the XML is
 * read. The listener uses the decoder and the announcement sender.
 */
#include "netcore/discovery/DiscoveryDatagram.h"

#include "core/runtime/Log.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/discovery/IDiscoveryCore.h"
#include "netcore/discovery/LocalDiscovery.h"
#include "protocol/VNCResult.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Two 4-byte fields, the magic and the total length, stand before the text.
constexpr std::size_t kHeaderBytes = 8;

} // namespace

PPL_SockAddr DiscoveryBroadcastAddress()
{
    PPL_SockAddr address;
    address.SetBroadcastAddress();
    address.SetPort(kDiscoveryPort);
    return address;
}

int EncodeDiscoveryDatagram(const LocalDiscovery& document, std::vector<std::uint8_t>& datagram)
{
    std::string text;
    try {
        SaveXmlToString(document, text);
    } catch (const XMLBindingException&) {
        return VNC_SerializationError;
    }
    const std::uint32_t magic = htonl(kDiscoveryMagic);
    // The length counts the header too: 100 bytes of XML give 108, which is also the size of the
    // datagram. It is copied without htonl, unlike the magic, and the decoder reads it the same
    // way.
    const auto length = static_cast<std::uint32_t>(kHeaderBytes + text.size());
    datagram.resize(length);
    std::memcpy(datagram.data(), &magic, 4);
    std::memcpy(datagram.data() + 4, &length, 4);
    std::memcpy(datagram.data() + kHeaderBytes, text.data(), text.size());
    return VNC_OK;
}

bool DecodeDiscoveryDatagram(const std::uint8_t* bytes, std::size_t length, LocalDiscovery& document)
{
    // 12 is the header plus at least four bytes of text. Checking it first also keeps the two
    // header copies below within the buffer.
    if (length < 12 || length > kMaxDiscoveryDatagram)
        return false;
    std::uint32_t magic = 0;
    std::uint32_t total = 0;
    // Copied rather than read through a cast pointer, since the bytes need not be aligned for a
    // 32-bit integer.
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&total, bytes + 4, 4);
    // The stated length must match exactly, so a datagram that was cut short or has bytes after
    // its text is refused.
    if (ntohl(magic) != kDiscoveryMagic || total != length)
        return false;
    try {
        LoadXmlFromString(std::string_view(reinterpret_cast<const char*>(bytes) + kHeaderBytes, length - kHeaderBytes),
                          document);
    } catch (const XMLBindingException&) {
        return false;
    }
    return true;
}

int SendDiscoveryDatagram(const std::vector<std::uint8_t>& datagram, const PPL_SockAddr& destination)
{
    PPL_Socket socket;
    if (socket.OpenDatagram() != PPL_OK)
        return VNC_StackFailure;
    PPL_SockAddr any;
    any.SetAnyAddress();
    if (socket.Bind(any) != PPL_OK) {
        socket.Close();
        return VNC_CannotBind;
    }
    // Also a subnet broadcast (x.x.x.255) needs it; a unicast ignores it.
    (void)socket.SetBroadcast(true);
    const int sent = socket.SendTo(datagram.data(), datagram.size(), destination);
    // Saved at once, because closing the socket may overwrite errno before the message is logged.
    const int error = errno;
    socket.Close();
    // A failed send gives a count that cannot match the size, so one comparison covers errors and
    // partial sends.
    if (sent == static_cast<int>(datagram.size()))
        return VNC_OK;
    // Said once per datagram, so that a network that refuses the broadcast
    // (no route, a namespace with loopback only) shows where it went.
    std::string to;
    std::uint16_t port = 0;
    (void)destination.ToString(to);
    (void)destination.GetPort(port);
    PPL_LogPrint(3, "Local discovery could not send to %s:%u: %s", to.c_str(), static_cast<unsigned>(port),
                 std::strerror(error));
    return VNC_Error;
}

int SendDiscoveryDocument(const LocalDiscovery& document, const PPL_SockAddr& destination)
{
    std::vector<std::uint8_t> datagram;
    if (const int encoded = EncodeDiscoveryDatagram(document, datagram); encoded != VNC_OK)
        return encoded;
    return SendDiscoveryDatagram(datagram, destination);
}

int SendDiscoveryQuery(const PPL_SockAddr& destination)
{
    LocalDiscovery document;
    // An empty query object is enough: its presence in the document is the whole question.
    document.query = std::make_unique<LocalDiscovery::Query>();
    return SendDiscoveryDocument(document, destination);
}

// Fills the announcement from the core and sends it. The return value of the property reads is
// ignored; an empty username is what stops the announcement, before any socket is opened.
int SendDiscoveryAnnounce(IDiscoveryCore& core, const PPL_SockAddr& destination)
{
    LocalDiscovery document;
    document.announce = std::make_unique<LocalDiscovery::Announce>();
    LocalDiscovery::Announce& announce = *document.announce;
    (void)core.GetRequiredProperty("ClientGUID", announce.ClientGUID, true);
    (void)core.GetRequiredProperty("Username", announce.Username, false);
    if (announce.Username.empty())
        return VNC_Error;
    core.GetDatabase()->GetScreenName(announce.Alias);
    return SendDiscoveryDocument(document, destination);
}

std::uint32_t GetLocalHostAddress()
{
    char name[256] = {};
    // One byte is held back and the array starts zeroed, so the name ends in a zero even if it was
    // cut to fit.
    if (gethostname(name, sizeof name - 1) != 0)
        return 0;
    PPL_SockAddr address;
    // Depends on the host name resolving; when it does not, callers get 0 and not an error code.
    if (address.Resolve(name) != PPL_OK)
        return 0;
    std::uint32_t value = 0;
    (void)address.GetAddress(value);
    return value;
}
