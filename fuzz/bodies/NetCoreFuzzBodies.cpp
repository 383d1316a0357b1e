/*
 * Checks how the network core takes outside input: discovery datagrams, peer bodies, the network
 * directory, peer signatures and HTTP replies to downloads and uploads. Each entry point shapes
 * the input bytes into arguments, runs the code under check and returns an empty string, or a
 * sentence naming the broken rule. Input too short for its layout, or refused where refusal is
 * allowed, counts as no fault. The endpoint table, the stored key, the network core and the reply
 * server live as long as the process, so the checks set the endpoints, key or reply they need
 * first and are written to run one at a time.
 */
#include "fuzz/bodies/FuzzBodies.h"

#include "fuzz/bodies/DocumentCheck.h"
#include "fuzz/bodies/http/RawReplyServer.h"
#include "core/crypto/Base64.h"
#include "core/crypto/Crypto.h"
#include "core/live/RefCounted.h"
#include "core/threads/Clock.h"
#include "netcore/directory/CurlHandlePool.h"
#include "netcore/directory/DirectoryResult.h"
#include "netcore/directory/EndpointTable.h"
#include "netcore/directory/FixedBufferSink.h"
#include "netcore/directory/HttpsTransport.h"
#include "netcore/directory/IServerExchange.h"
#include "netcore/directory/MemoryDataSource.h"
#include "netcore/directory/NetworkDirectory.h"
#include "netcore/directory/NetworkDirectoryFetch.h"
#include "netcore/directory/UploadSessionClient.h"
#include "netcore/discovery/DiscoveryDatagram.h"
#include "netcore/discovery/LocalDiscovery.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/peers/PeerBody.h"
#include "netcore/shared/PeerNetworkIdentity.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CsmMessage.h"
#include "protocol/SwitchboardHeaders.h"
#include "protocol/UploadSessionMessages.h"
#include "protocol/VNCResult.h"
#include "relay/SwitchboardPacket.h"
#include "tests/support/NullNetCore.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

std::string FuzzDiscoveryDatagram(const std::uint8_t* data, std::size_t size)
{
    LocalDiscovery document;
    // Refusing the input is fine. Once it decodes, encoding, decoding and encoding again must
    // succeed and end in the same bytes; the input itself is not compared, as the same content can
    // be spelled in other ways.
    if (!DecodeDiscoveryDatagram(data, size, document))
        return "";
    std::vector<std::uint8_t> written;
    if (EncodeDiscoveryDatagram(document, written) != VNC_OK)
        return "a read datagram does not write";
    if (written.size() > kMaxDiscoveryDatagram)
        return ""; // escaping may lengthen it past what a listener takes
    LocalDiscovery again;
    if (!DecodeDiscoveryDatagram(written.data(), written.size(), again))
        return "a written datagram does not read back";
    std::vector<std::uint8_t> rewritten;
    if (EncodeDiscoveryDatagram(again, rewritten) != VNC_OK || rewritten != written)
        return "a datagram read back writes other bytes";
    return "";
}

std::string FuzzPeerBody(const std::uint8_t* data, std::size_t size)
{
    // Byte 0 picks the compression header, bytes 1..4 give "UnCompLen" as
    // text of a signed number, the rest is the body.
    if (size < 5)
        return "";
    // The packet gets a sender but no signature, which the status check further down relies on.
    SwitchboardPacket packet;
    packet.AddHeader(SwitchboardHeader::SrcClient, "0123456789ABCDEF0123456789ABCDEF");
    const bool compressed = (data[0] & 1) != 0;
    std::int32_t length = 0;
    // Reads four bytes with the highest first: 00 00 01 00 gives 256, and FF FF FF FF gives -1, so
    // negative lengths are tried too. The shift is done unsigned to keep a value with its top bit
    // set well defined.
    for (int i = 1; i <= 4; ++i)
        length = static_cast<std::int32_t>(static_cast<std::uint32_t>(length) << 8 | data[i]);
    if (compressed) {
        // Bit 1 matters only when bit 0 is set: a first byte of 1 names deflate, 3 names gzip, and
        // 0 or 2 leaves both headers out.
        packet.AddHeader(NetCoreField::CompType, (data[0] & 2) != 0 ? std::string("gzip") : NetCoreField::ZlibDeflate);
        packet.AddIntHeader(NetCoreField::UnCompLen, length);
    }
    packet.SetBody(data + 5, static_cast<std::uint32_t>(size - 5));
    std::string text;
    // Starts at a value the call must replace. If unpacking succeeded without setting the status,
    // SignatureValid would remain and the check below would report it.
    SignatureStatus status = SignatureValid;
    const int result = UnpackPeerBody(packet, text, status, nullptr);
    if (result != VNC_OK && result != VNC_InvalidPacket)
        return "unpacking answers a code of its own";
    if (result != VNC_OK)
        return "";
    if (status != SignatureUnknown)
        return "an unsigned body has a signature status";
    // The sign is tested before the cast, which would turn a negative length into a huge one. A
    // body that unpacks under a negative length is a fault whatever its size.
    if (compressed && (length < 0 || text.size() != static_cast<std::size_t>(length)))
        return "an inflated body is not as long as it claims";
    return "";
}

std::string FuzzNetworkDirectory(const std::uint8_t* data, std::size_t size)
{
    // The fetch keeps a document that fits its buffer with a zero after it,
    // and reads it up to its first zero byte.
    if (size >= static_cast<std::size_t>(kNetworkDirectoryBufferSize))
        return "";
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Without a zero byte, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    if (std::string fault = CheckDocument<NetworkDirectory>(text); !fault.empty())
        return fault;
    // Known endpoints from before the read: -1 and the default both lead to "before", so a refused
    // directory can be seen to have left the table alone.
    GetEndpointTable().Replace({{{-1, "before"}}, "before"});
    DirectoryResult result;
    bool read = false;
    try {
        read = ParseNetworkDirectory(text, result, nullptr);
    } catch (const std::exception& e) {
        return std::string("reading the directory threw: ") + e.what();
    }
    if (!read)
        return GetEndpointTable().Lookup(-1) == "before" ? "" : "a directory that was refused changed the endpoints";

    // The endpoints are the document's: its last mention of a MessageID, the
    // default for the rest, the business server when it names none.
    NetworkDirectory directory;
    // The text is read a second time, straight into the document type, to work out the expected
    // endpoints apart from the table that ParseNetworkDirectory filled.
    LoadXmlFromString(text, directory);
    std::map<int, std::string> expected;
    std::string fallback = directory.Location->Business;
    if (directory.Endpoints) {
        // An Endpoints element without a Default makes the fallback empty; the business server
        // stands in only when the whole element is absent.
        fallback = directory.Endpoints->Default ? directory.Endpoints->Default->FQDN : std::string();
        for (const auto& specific : directory.Endpoints->Specific)
            for (const std::int32_t id : specific->MessageID)
                expected[id] = specific->FQDN;
    }
    for (const auto& [id, endpoint] : expected)
        if (GetEndpointTable().Lookup(id) != endpoint)
            return "MessageID " + std::to_string(id) + " goes elsewhere than the directory says";
    // -1 serves as the ID that nobody named, unless the document names it; then the loop above has
    // already checked it.
    if (!expected.contains(-1) && GetEndpointTable().Lookup(-1) != fallback)
        return "an unnamed MessageID does not go to the default endpoint";
    if (result.Current != directory.Version->Current || result.Ping != directory.Frequency->Ping)
        return "the result is not the document's";
    return "";
}

namespace {

const std::string kSigner = "0123456789ABCDEF0123456789ABCDEF";

// The signer's key pair, made once per process.
struct SignerKeys {
    SignerKeys() { RsaGenerateKeyPair(1024, privateKey, publicKey); }
    std::string privateKey;
    std::string publicKey;
};

const SignerKeys& Keys()
{
    // Made at the first call, so inputs for the other checks do not pay for generating a key pair.
    static const SignerKeys keys;
    return keys;
}

// The contacts' stored identities: the signer's key is what the input chose.
class StoredKeys : public IVadroNetDatabase {
public:
    // Knows the one identity kSigner, and hands out whatever key holds at that moment, even an
    // empty one. Other senders get VNC_NoRecord, which the check of an unknown sender depends on.
    int GetPeerIdentity(const std::string& peerId, int, PeerNetworkIdentity& identity) override
    {
        if (peerId != kSigner)
            return VNC_NoRecord;
        identity.publicKey = key;
        return VNC_OK;
    }
    int UpdatePeerIdentity(const std::string&, int, const PeerNetworkIdentity&) override { return VNC_NoRecord; }
    void GetScreenName(std::string& name) override { name.clear(); }

    std::string key;
};

StoredKeys& Store()
{
    // The static reference keeps the store alive, so the reference returned here and the pointer
    // given to the network core stay good until the process's statics are destroyed.
    static const RefPtr<StoredKeys> store = MakeRefCounted<StoredKeys>();
    return *store;
}

// A network core of this process's own, started once, over the stored keys;
// null when it did not start (another one runs in this process).
VadroNetCore* SignatureCore()
{
    static const RefPtr<tulk::test::NullEventHandler> handler = MakeRefCounted<tulk::test::NullEventHandler>();
    // The initializer runs once, so a failed start is remembered as null and not tried again. The
    // handler above, and the store that the Startup call creates through Store(), both exist
    // before the exit function is registered; moving either behind it would break the order of
    // destruction.
    static VadroNetCore* const core = [] {
        VadroNetCore* made = nullptr;
        const int started =
            VadroNetCore::Startup(handler.get(), &Store(), tulk::test::NoPeerRequests(), Clock::Real(), &made);
        if (started != VNC_OK)
            return static_cast<VadroNetCore*>(nullptr);
        // The core's threads stop before the exit destroys the handler and
        // the store they use (it runs before the destructors of statics made
        // before it was registered).
        (void)std::atexit([] { (void)VadroNetCore::Shutdown(); });
        return made;
    }();
    return core;
}

// Gives the raw bytes of a base64 text, so that two signatures can be compared by content and not
// by spelling. Text that does not decode gives an empty string.
std::string DecodedSignature(const std::string& text)
{
    std::string bytes(Base64DecodedLength(text) + 1, '\0');
    std::size_t length = 0;
    if (!Base64Decode(length, text, bytes.data(), bytes.size()))
        return {};
    bytes.resize(length);
    return bytes;
}

} // namespace

std::string FuzzPeerSignature(const std::uint8_t* data, std::size_t size)
{
    // Byte 0 modulo 3 picks the stored key: 0 the signer's own, 1 none, 2 one from the input. Byte
    // 1 is the signature's length and, for choice 2 only, byte 2 the key's length; then come
    // signature, key and body. With 02 03 04 the fields start at offset 3 and the input needs at
    // least 3 + 3 + 4 = 10 bytes. The minimum of three bytes makes reading byte 2 possible.
    if (size < 3)
        return "";
    VadroNetCore* const started = SignatureCore();
    if (started == nullptr)
        return "the network core does not start";
    VadroNetCore& core = *started;
    StoredKeys& store = Store();
    const int choice = data[0] % 3;
    std::size_t at = 2;
    const std::size_t signatureLength = data[1];
    const std::size_t keyLength = choice == 2 ? data[at++] : 0;
    if (at + signatureLength + keyLength > size)
        return "";
    const std::string signature(reinterpret_cast<const char*>(data + at), signatureLength);
    at += signatureLength;
    // The store outlives this call, so the key is set on each run before verifying; otherwise the
    // previous input's key would decide.
    store.key = choice == 0 ? Keys().publicKey
               : choice == 1 ? std::string()
                             : std::string(reinterpret_cast<const char*>(data + at), keyLength);
    at += keyLength;
    const std::uint8_t* const body = data + at;
    const std::size_t bodyLength = size - at;

    const SignatureStatus status = VerifyPeerSignature(core, body, bodyLength, kSigner, signature);
    if (status != SignatureValid && status != SignatureInvalid && status != SignatureUnknown)
        return "a signature check answered no signature state";
    // With nothing to judge by, the answer must be SignatureUnknown, not SignatureInvalid.
    if ((store.key.empty() || signature.empty()) && status != SignatureUnknown)
        return "a signature was judged without a key or a signature";
    // Thirty-two F's differ from kSigner, so the store answers VNC_NoRecord whatever key it holds.
    if (VerifyPeerSignature(core, body, bodyLength, std::string(32, 'F'), signature) != SignatureUnknown)
        return "a sender without a stored identity was judged";
    // The checks below sign with the signer's private key, so they hold only while the matching
    // public key is stored.
    if (choice != 0)
        return "";

    std::string genuine;
    if (!RsaSign(Keys().privateKey, body, bodyLength, genuine))
        return "the signer cannot sign";
    // If the input's signature was accepted, it must be the one the signer makes for this body.
    // Decoded bytes are compared because texts that differ may stand for the same signature.
    if (status == SignatureValid && DecodedSignature(signature) != DecodedSignature(genuine))
        return "another signature than the signer's holds with its key";
    if (VerifyPeerSignature(core, body, bodyLength, kSigner, genuine) != SignatureValid)
        return "the signer's own signature does not hold";
    if (bodyLength > 0) {
        std::string changed(reinterpret_cast<const char*>(body), bodyLength);
        // Flips the lowest bit of the middle byte, index 2 in a body of 5. An empty body has no
        // byte to change and skips this step.
        changed[bodyLength / 2] = static_cast<char>(changed[bodyLength / 2] ^ 0x01);
        if (VerifyPeerSignature(core, changed.data(), changed.size(), kSigner, genuine) != SignatureInvalid)
            return "the signature still holds for a changed body";
    }
    return "";
}

namespace {

// The reply server of the HTTP checks, with the transfers' limits shortened
// so that a reply that stalls costs seconds, not minutes.
RawReplyServer& ReplyServer()
{
    static RawReplyServer server;
    // The static initializer sets the limits once, before the server is first handed out, so both
    // reply checks start their transfers under them.
    static const bool limited = [] {
        TransferLimits limits;
        limits.transferSeconds = 5;
        limits.connectSeconds = 2;
        limits.stallSeconds = 2;
        CurlHandlePool::SetLimits(limits);
        return true;
    }();
    (void)limited;
    return server;
}

// The server's side of the session's messages: the opening reply as given,
// every other one a plain success.
class ScriptedExchange : public IServerExchange {
public:
    explicit ScriptedExchange(std::unique_ptr<csm::message> opening) : m_opening(std::move(opening)) {}

    // Start's request is answered with the opening message, or with VNC_ServerError when there is
    // none. The message is copied by writing and reading it, so m_opening stays whole for a
    // further Start.
    VNCResult Exchange(const csm::message& request, csm::message& reply) override
    {
        if (request.request && request.request->Get<csm::UploadSessionStart>()) {
            if (!m_opening)
                return VNC_ServerError;
            std::string text;
            SaveXmlToString(*m_opening, text);
            LoadXmlFromString(text, reply);
            return VNC_OK;
        }
        reply.response = std::make_unique<csm::response>();
        reply.response->Add<csm::UploadSessionEndResponse>();
        return VNC_OK;
    }

private:
    std::unique_ptr<csm::message> m_opening;
};

// A code the network core knows.
bool IsTransferResult(int result)
{
    // A range test, which relies on the result codes lying between VNC_Error and VNC_InvalidState
    // in number.
    return result >= VNC_Error && result <= VNC_InvalidState;
}

} // namespace

std::string FuzzDownloadReply(const std::uint8_t* data, std::size_t size)
{
    constexpr int kAllowed = 4096;
    RawReplyServer& server = ReplyServer();
    if (!server.IsListening())
        return "the reply server does not listen";
    server.SetReply(data, size);
    // The sink is told of 4,097 bytes, while the buffer has 64 more filled with 5A. These act as a
    // guard: a changed byte there means that the download wrote beyond what it was given.
    std::vector<char> buffer(kAllowed + 1 + 64, '\x5A');
    FixedBufferSink sink(buffer.data(), kAllowed + 1);
    const VNCResult result = UrlDownload(server.Url("/avatar.png"), &sink, nullptr);
    if (!IsTransferResult(result))
        return "a download answered no result code";
    // The negative case comes first, so the cast to an unsigned size sees only usable values.
    if (sink.GetUsed() < 0 || sink.GetUsed() > kAllowed + 1 || static_cast<std::size_t>(sink.GetUsed()) > size)
        return "the buffer holds more than its size or the reply";
    if (std::any_of(buffer.end() - 64, buffer.end(), [](char c) { return c != '\x5A'; }))
        return "a download wrote past its buffer";
    return "";
}

std::string FuzzUploadReply(const std::uint8_t* data, std::size_t size)
{
    static const std::string kAccepted = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    if (size < 1)
        return "";
    RawReplyServer& server = ReplyServer();
    if (!server.IsListening())
        return "the reply server does not listen";
    auto opening = std::make_unique<csm::message>();
    // Bit 0 of the first byte decides which side the input plays. When set, the rest is the
    // opening message and the server gives a fixed success; when clear, the opening is a fixed one
    // that points at the reply server, and the rest is the raw HTTP reply.
    if ((data[0] & 1) != 0) {
        try {
            LoadXmlFromString(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), *opening);
        } catch (const XMLBindingException&) {
            return "";
        }
        server.SetReply(reinterpret_cast<const std::uint8_t*>(kAccepted.data()), kAccepted.size());
    } else {
        opening->response = std::make_unique<csm::response>();
        opening->response->Add<csm::UploadSessionStartResponse>().Endpoint = server.Url("/upload");
        server.SetReply(data + 1, size - 1);
    }
    ScriptedExchange exchange(std::move(opening));
    UploadSessionClient session(std::string(32, 'T'), exchange);
    const int started = session.Start();
    // VNC_ServerError is the one failure allowed for an opening that cannot be used.
    if (started != VNC_OK)
        return started == VNC_ServerError ? "" : "a session that did not open answered another code";
    // Only the fixed opening is known to carry an endpoint; one read from the input is not held to
    // this.
    if (session.GetEndpoint().empty() && (data[0] & 1) == 0)
        return "a session opened without its endpoint";
    const char item[] = "the item's bytes";
    // The size leaves out the literal's closing zero: 17 bytes of array make 16 of item.
    MemoryDataSource source(item, static_cast<int>(sizeof item - 1), false);
    double speed = -1;
    // A failed PUT with a known code is acceptable, and the session is still ended afterwards.
    if (!IsTransferResult(session.PutItem(&source, std::string(32, 'I'), &speed)))
        return "a PUT answered no result code";
    if (!IsTransferResult(session.End(true)))
        return "the session's end answered no result code";
    return "";
}
