/*
 * Runs one member of a peer network by text commands. A line is split into words, the first word
 * picks a handler from the command table, and the handler's answer is returned as one line. What
 * the core reports meanwhile, such as requests, replies and log text, is printed as event lines
 * through one locked writer. Start has to succeed before any command uses the core, and a peer has
 * to be identified before the core can find a record of it. The core's timers follow a clock that
 * the client moves in steps.
 */
#include "tests/support/PeerClient.h"

#include "core/crypto/Crypto.h"
#include "core/runtime/Log.h"
#include "core/xml/XmlDocument.h"
#include "netcore/directory/CheckServerReply.h"
#include "netcore/peers/IClientMessageEventHandler.h"
#include "netcore/shared/IVadroNetDatabase.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/VadroNetCore.h"
#include "protocol/AccountMessages.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "protocol/PeerLookupMessages.h"
#include "protocol/RosterMessages.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnection.h"
#include "relay/SwitchboardConnectionStatus.h"
#include "tests/support/CoreServerExchange.h"
#include "tests/support/DirectoryReplies.h"
#include "tests/support/NullNetCore.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <sstream>
#include <thread>
#include <utility>

// Commands (arguments in angle brackets; every answer starts "ok" or
// "error"):
//   signin                          directory, GoOnline on a free port,
//                                   ClientLogin, SetHomeProxy; waits until the
//                                   home proxy connection is open.
//                                   "ok <client id> <listen port>"
//   signout                         ClientLogoff, then GoOffline
//   identify <peer>                 GetPeerNetworkIdentity; stores the
//                                   identity for the core. "ok <status>"
//   status <peer>                   the stored status code
//   send <peer> <timeout s> <relay 0|1> [chat text...]
//                                   a signed, compressed request (chat text
//                                   or GetOnlineStatus) that waits for its
//                                   reply. "ok <escaped XML sent>"
//   advance <seconds>               moves the clock in 4 s steps, each after
//                                   the core's and the relay's timer passes
//   actions                         GetPendingActions: one "action" event
//                                   each, then "ok <count>"
//   purge <action id>...            PurgeActions
//   connections                     "ok <port>/<route priority>/<state>..."
//   discover <port> <own address>   discovery on 127.255.255.255:<port>,
//                                   the listener ignoring <own address>
//   query                           one discovery query
// (The program itself ends at "quit" or at the end of its input.) Further
// kinds of peer traffic add their commands with PeerClient::AddCommand.
// Events:
//   request <peer> <signature status> <element>
//   reply <peer> <signature status> <element> [<status code>]
//   relayed <peer>
//   failure <peer> <code>
//   proxyerror <code>
//   localpeer <client id> <user name> <alias>
//   action <id> <type> <peer> <escaped data>
//   log <text>

namespace tulk::test {

namespace {

using PeerMessage = MixinRefCountedImpl<ccm::message>;

// Real time a command waits for the core; only reached when broken.
constexpr auto kCommandWait = std::chrono::seconds(20);
// Advance takes only multiples of this, because one step stands for one pass of each timer.
constexpr int kTimerStepSeconds = 4;

// Splits at any run of white space, so an argument can be neither empty nor contain a space; an
// empty line gives no words.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Puts single spaces between the words from index `from` on. Longer gaps in the command line are
// lost: a chat text typed with three spaces between two words is sent with one. A start index past
// the end gives an empty text.
std::string Joined(const std::vector<std::string>& words, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

// Measures in real time, not by the client's own clock, which stands still while a command waits.
// The condition is tried before the deadline is looked at, so one that already holds returns at
// once without sleeping.
template <class Condition>
bool WaitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kCommandWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Looks up the element name of the first payload in the container's slot table. A null container
// and one without a payload (a negative slot) both give "none", so an event line keeps its number
// of words.
template <class Container>
std::string FirstElement(const Container* container)
{
    if (!container || container->FirstPresentSlot() < 0)
        return "none";
    return std::string(Container::kSlots[static_cast<std::size_t>(container->FirstPresentSlot())].element);
}

// A request with one payload of kind T.
template <class T>
T& NewRequest(csm::message& message)
{
    // The reference returned points into this new request, so it is good only as long as the
    // message keeps the request.
    message.request = std::make_unique<csm::request>();
    return message.request->Add<T>();
}

// The blocking exchange, judged as the application judges it: empty when
// it succeeded, else the error answer.
std::string ExchangeWithServer(IRequestSender& core, const csm::message& request, csm::message& reply)
{
    CoreServerExchange exchange(core);
    const VNCResult result = exchange.Exchange(request, reply);
    // The reply is judged together with the result, and the line carries the code of the exchange
    // even when it was the reply that did not pass.
    if (!CheckServerReply(result, reply))
        return "error server " + std::to_string(result);
    return {};
}

} // namespace

// What the core tells the application, as event lines. Answers a peer's
// GetOnlineStatus with "0001" and acknowledges every other request.
class PeerClient::Events : public IVadroNetEventHandler, public IPeerRequestAnswerer {
public:
    explicit Events(PeerClient& client) : m_client(client) {}

    // The order is fixed: the event line is printed first, then the hook sees the request, and
    // only then may the responder answer it. A responder that returns true has given the whole
    // reply; after false the default below puts a new response in place, so nothing the responder
    // left in it survives.
    void Answer(const std::string& peerId, ccm::message& request, SignatureStatus status,
                ccm::message& reply) override
    {
        const std::string element = FirstElement(request.request.get());
        m_client.Emit("request " + peerId + " " + std::to_string(status) + " " + element);
        if (m_client.m_requestHook)
            m_client.m_requestHook(peerId, request);
        if (m_client.m_responder && m_client.m_responder(peerId, request, reply))
            return;
        reply.response = std::make_unique<ccm::response>();
        if (element == ccm::GetOnlineStatus::kElement)
            reply.response->Add<ccm::GetOnlineStatusResponse>().StatusCode = "0001";
        // Runs for GetOnlineStatus as well, so that response carries both the status and the
        // acknowledgement.
        ccm::AddSuccessAck(*reply.response);
    }
    void OnHomeProxyError(VNCResult result) override { m_client.Emit("proxyerror " + std::to_string(result)); }
    // The rig's clients sign in again only by the commands they are given.
    void OnHomeProxyRestored() override {}
    void OnLocalPeerFound(const std::string& clientId, const std::string& username, const std::string& alias) override
    {
        m_client.Emit("localpeer " + clientId + " " + username + " " + alias);
    }

    // Transfers go to the client's transfer handler, refused without one.
    int OpenUploadSource(const std::string& peerId, const std::string& fileGuid, const std::string& transformationGuid,
                         int* resolution, int kind, UploadSourceRecord& record) override
    {
        return Transfers().OpenUploadSource(peerId, fileGuid, transformationGuid, resolution, kind, record);
    }
    int ReadUploadData(IRefCounted* source, void* buffer, int& length) override
    {
        return Transfers().ReadUploadData(source, buffer, length);
    }
    int CloseUploadSource(IRefCounted* source) override { return Transfers().CloseUploadSource(source); }
    int RetainDownloadSink(IRefCounted* dataObject) override { return Transfers().RetainDownloadSink(dataObject); }
    int OpenDownloadSink(const DownloadRecord& record, RefPtr<IRefCounted>& sink) override
    {
        return Transfers().OpenDownloadSink(record, sink);
    }
    int WriteDownloadData(IRefCounted* sink, const void* bytes, int length) override
    {
        return Transfers().WriteDownloadData(sink, bytes, length);
    }
    void CloseDownloadSink(IRefCounted* sink, bool success) override { Transfers().CloseDownloadSink(sink, success); }
    int OnMediaStreamRequest(const std::string& peerId, const std::string& streamId, const std::string& descriptor,
                             IncomingPeerStream* stream) override
    {
        return Transfers().OnMediaStreamRequest(peerId, streamId, descriptor, stream);
    }

private:
    // A handler that refuses stands in for a missing one.
    IVadroNetEventHandler& Transfers()
    {
        // Chosen anew on each call, so a handler that is set or removed later counts from the next
        // call on. The cast gives both branches the same type.
        return m_client.m_transfers ? *m_client.m_transfers : static_cast<IVadroNetEventHandler&>(m_refusing);
    }

    // This object is a plain member of Events and not on the heap by itself, so reference counting
    // is switched off: a Release that deleted it would free memory in the middle of its owner.
    class Refusing : public tulk::test::NullEventHandler {
    public:
        long AddRef() override { return 1; }
        long Release() override { return 1; }
    };

    PeerClient& m_client;
    Refusing m_refusing;
};

// The application's records of the peers: what "identify" fetched.
class PeerClient::Database : public IVadroNetDatabase {
public:
    explicit Database(std::string alias) : m_alias(std::move(alias)) {}

    // The core and the commands share the map, so each access takes the lock, and the caller gets
    // a copy instead of a reference that a later Store could change.
    int GetPeerIdentity(const std::string& peerId, int requirements, PeerNetworkIdentity& identity) override
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_peers.find(peerId);
        if (found == m_peers.end())
            return VNC_NoRecord;
        const PeerNetworkIdentity& stored = found->second;
        // Only a caller that needs addresses is held to this. A record without a home proxy host,
        // for example, counts as missing here but is still handed out when the flag is not set.
        if ((requirements & kPeerIdentityNeedsAddresses) &&
            (stored.internalAddress.empty() || stored.externalAddress.empty() || stored.homeProxyHost.empty()))
            return VNC_NoRecord;
        identity = stored;
        return VNC_OK;
    }
    int UpdatePeerIdentity(const std::string& peerId, int fields, const PeerNetworkIdentity& identity) override
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_peers.find(peerId);
        if (found == m_peers.end())
            return VNC_NoRecord;
        // Only the status code is taken over. Other field bits are passed over and the call still
        // succeeds, while an unknown peer is reported and not added.
        if (fields & kPeerIdentityStatusField)
            found->second.statusCode = identity.statusCode;
        return VNC_OK;
    }
    void GetScreenName(std::string& name) override { name = m_alias; }

    void Store(const std::string& peerId, const PeerNetworkIdentity& identity)
    {
        const std::lock_guard lock(m_mutex);
        // Replaces the whole record, and with it any status code that UpdatePeerIdentity had
        // written.
        m_peers[peerId] = identity;
    }
    std::string Status(const std::string& peerId)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_peers.find(peerId);
        // A peer that was never stored and one stored with an empty status look alike here; the
        // status command answers "error none" for both.
        return found == m_peers.end() ? std::string() : found->second.statusCode;
    }

private:
    const std::string m_alias;
    std::mutex m_mutex;
    std::map<std::string, PeerNetworkIdentity> m_peers;
};

// What the sender of one request hears, as event lines.
class PeerClient::Outcome : public IClientMessageEventHandler {
public:
    explicit Outcome(PeerClient& client) : m_client(client) {}

    void OnReply(const std::string& peerId, PeerMessage*, PeerMessage* reply, SignatureStatus status) override
    {
        const ccm::response* response = reply->response.get();
        std::string line = "reply " + peerId + " " + std::to_string(status) + " " + FirstElement(response);
        // The status is looked up by its type and not by the first element, since a response can
        // hold an acknowledgement beside it. Other replies end after the element name.
        if (response && response->Get<ccm::GetOnlineStatusResponse>())
            line += " " + response->Get<ccm::GetOnlineStatusResponse>()->StatusCode;
        m_client.Emit(line);
    }
    void OnRelayedToServer(const std::string& peerId, PeerMessage*) override { m_client.Emit("relayed " + peerId); }
    void OnFailure(const std::string& peerId, PeerMessage*, VNCResult code) override
    {
        m_client.Emit("failure " + peerId + " " + std::to_string(code));
    }

private:
    PeerClient& m_client;
};

// The core's log, as event lines among the rest.
class PeerClient::LogLines : public ILogOutHandler {
public:
    explicit LogLines(PeerClient& client) : m_client(client) {}
    // Escaping keeps a log entry of several lines on one event line, and a null text becomes an
    // empty entry.
    void Write(const char* text, PPL_LogLevel) override { m_client.Emit("log " + Escape(text ? text : "")); }

private:
    PeerClient& m_client;
};

PeerClient::PeerClient(Account account)
    : m_account(std::move(account)), m_events(MakeRefCounted<Events>(*this)),
      m_database(MakeRefCounted<Database>(m_account.username)), m_log(RefPtr<ILogOutHandler>::Adopt(new RefCountImpl<LogLines>(*this)))
{
    // Set before Start, so that what the core logs while it starts is printed too.
    PPL_GetLog().SetHandler(m_log.get());
    AddPeerCommands();
}

PeerClient::~PeerClient()
{
    // The core goes down first, and only if it came up. The log handler is still in place then, so
    // lines written during the shutdown are printed, and the events, database and clock that the
    // core was given are still alive because members are destroyed after this body.
    if (m_started)
        (void)VadroNetCore::Shutdown();
    PPL_GetLog().SetHandler(nullptr);
}

bool PeerClient::Start()
{
    // The event object goes in twice, once as the handler of events and once as the answerer of
    // peer requests. The core pointer is filled in here, and Core() dereferences it without a
    // check, so nothing may call Core() unless this succeeded.
    if (VadroNetCore::Startup(m_events.get(), m_database.get(), *m_events, m_clock, &m_core) != VNC_OK)
        return false;
    m_started = true;
    std::string privateKey;
    // Each start makes a new key pair. The public key is kept in a member because SignIn sends it
    // to the server, and it must be the partner of the private key given to the core.
    RsaGenerateKeyPair(1024, privateKey, m_publicKey);
    Core().SetProperty("Version", "2.0.0.1");
    Core().SetProperty("CertificatePath", m_account.caPath);
    Core().SetProperty("NetworkDirectoryURL", m_account.directoryUrl);
    Core().SetProperty("PrivateKey", privateKey);
    Core().SetProperty("PublicKey", m_publicKey);
    return true;
}

VadroNetCore& PeerClient::Core()
{
    return *m_core;
}

void PeerClient::AddCommand(const std::string& name, Command command)
{
    // A name that is already in the table gets the new handler, so a later caller can replace a
    // built-in command.
    m_commands[name] = std::move(command);
}

// The handler gets the words after the name: "advance 8" calls it with the single argument "8".
// Handlers may call std::stoi without a guard, because what it throws ends up here and becomes an
// "error" answer instead of ending the program.
std::string PeerClient::Run(const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return "error empty";
    const auto found = m_commands.find(words.front());
    if (found == m_commands.end())
        return "error unknown command " + words.front();
    try {
        return found->second(std::vector<std::string>(words.begin() + 1, words.end()));
    } catch (const std::exception& error) {
        return std::string("error ") + error.what(); // a number that does not read
    }
}

void PeerClient::Emit(const std::string& line)
{
    // The lock keeps lines from different threads from mixing. The flush matters when the output
    // is a pipe, which is buffered in blocks: a reader could otherwise wait for a line that is
    // still in the buffer.
    const std::lock_guard lock(m_outputMutex);
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Makes a text fit on one line. A newline becomes a backslash and an n, and a backslash is
// doubled, so that a reader can tell an escaped newline from those two characters in the text
// itself. Carriage returns are dropped and cannot be restored.
std::string PeerClient::Escape(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c != '\r')
            escaped += c;
    }
    return escaped;
}

void PeerClient::AddPeerCommands()
{
    AddCommand("signin", [this](const auto&) { return SignIn(); });
    AddCommand("signout", [this](const auto&) { return SignOut(); });
    AddCommand("identify", [this](const auto& args) { return args.size() == 1 ? Identify(args[0]) : "error usage"; });
    AddCommand("status", [this](const auto& args) {
        const std::string status = args.size() == 1 ? m_database->Status(args[0]) : std::string();
        return status.empty() ? std::string("error none") : "ok " + status;
    });
    AddCommand("send", [this](const auto& args) { return Send(args); });
    AddCommand("advance", [this](const auto& args) { return Advance(args); });
    AddCommand("actions", [this](const auto&) { return Actions(); });
    AddCommand("purge", [this](const auto& args) { return Purge(args); });
    AddCommand("connections", [this](const auto&) { return Connections(); });
    AddCommand("discover", [this](const auto& args) { return Discover(args); });
    AddCommand("query", [this](const auto&) {
        return Core().BroadcastDiscoveryQuery() == VNC_OK ? "ok" : "error query";
    });
}

std::string PeerClient::SignIn()
{
    // The directory is fetched once per client, so a sign-in after a sign-out goes straight to
    // GoOnline. The flag is set only on success, and a failed fetch is tried again by the next
    // sign-in.
    if (!m_directoryLoaded) {
        const auto replies = MakeRefCounted<DirectoryReplies>();
        if (Core().FetchNetworkDirectory(replies.get()) != VNC_OK || !replies->WaitForCount(1) ||
            replies->Results().front() != VNC_OK)
            return "error directory";
        m_directoryLoaded = true;
    }
    if (Core().GoOnline(0) != VNC_OK)
        return "error online";
    // The port was left to the core with GoOnline(0), so it has to be read back before the login
    // can name it. The login reports the same port as internal and external.
    std::uint16_t port = 0;
    (void)Core().GetSwitchboard().GetListenPort(port);

    csm::message request;
    auto& login = NewRequest<csm::ClientLogin>(request);
    login.MachineGUID = "00000000000000000000000000000000";
    login.Version = "2.0.0.1";
    login.Username = m_account.username;
    login.Password = m_account.password;
    login.InternalIPAddress = "127.0.0.1";
    login.InternalPort = port;
    login.ExternalPort = port;
    login.PublicKey = m_publicKey;
    login.Speed = "0";
    login.ISOLanguage = "en";
    login.ISOCountry = "US";
    csm::message reply;
    std::string failed = ExchangeWithServer(Core(), request, reply);
    const csm::ClientLoginResponse* answer = reply.response ? reply.response->Get<csm::ClientLoginResponse>() : nullptr;
    // A reply that passes the check but holds no login response fails as well, since the steps
    // below take the client id and the home proxy from it.
    if (failed.empty() && !answer)
        failed = "error no login response";
    // GoOnline is undone here, so a refused login does not leave the client online.
    if (!failed.empty()) {
        (void)Core().GoOffline();
        return failed;
    }
    // As the application does with the sign-in reply: the id the server
    // knows this member by, then the home proxy it names.
    Core().SetProperty("ClientGUID", answer->ClientGUID);
    Core().SetProperty("Username", m_account.username);
    Core().SetPropertyInt("IsFirewalled", answer->IsFirewalled ? 1 : 0);
    if (Core().SetHomeProxy(answer->HomeProxyHostname, answer->HomeProxyPort, answer->HomeProxyNodeID) != VNC_OK)
        return "error home proxy";
    PPL_SockAddr proxy;
    (void)Core().GetHomeProxyAddress(proxy);
    // SetHomeProxy returns before the connection has to be usable, so this waits for a row with
    // the proxy's address in the open state. An answer given sooner would let the next command run
    // while the proxy cannot be reached yet.
    const bool open = WaitUntil([&] {
        std::vector<SwitchboardConnectionStatus> rows;
        (void)Core().GetSwitchboard().GetConnectionStatus(rows);
        for (const auto& row : rows)
            if (row.peerAddress == proxy && row.state == SwitchboardConnection::StateOpen)
                return true;
        return false;
    });
    if (!open)
        return "error home proxy not open";
    return "ok " + answer->ClientGUID + " " + std::to_string(port);
}

std::string PeerClient::SignOut()
{
    csm::message request;
    NewRequest<csm::ClientLogoff>(request);
    csm::message reply;
    const std::string failed = ExchangeWithServer(Core(), request, reply);
    // Runs even when the logoff was refused, so the client still leaves the network. If both fail,
    // the answer is "error offline" and the server's error is not shown.
    if (Core().GoOffline() != VNC_OK)
        return "error offline";
    return failed.empty() ? "ok" : failed;
}

std::string PeerClient::Identify(const std::string& peerId)
{
    csm::message request;
    NewRequest<csm::GetPeerNetworkIdentity>(request).PeerGUIDs.push_back(peerId);
    csm::message reply;
    const std::string failed = ExchangeWithServer(Core(), request, reply);
    if (!failed.empty())
        return failed;
    const auto* answer = reply.response->Get<csm::GetPeerNetworkIdentityResponse>();
    if (!answer)
        return "error no identity response";
    for (const auto& found : answer->Identities) {
        // An identity for another peer, or one without network information, is passed over. When
        // none is left, the answer is "error unknown peer" and an earlier record stays as it was.
        if (found->PeerGUID != peerId || !found->NetworkInfo)
            continue;
        const csm::NetworkInfo& network = *found->NetworkInfo;
        PeerNetworkIdentity identity;
        identity.internalAddress = network.InternalIPAddress;
        identity.externalAddress = network.ExternalIPAddress;
        identity.homeProxyHost = network.HomeProxyHostname;
        identity.homeProxyPort = network.HomeProxyPort;
        identity.internalPort = network.InternalPort;
        identity.externalPort = network.ExternalPort;
        identity.homeProxyNodeId = network.HomeProxyNodeID;
        identity.statusCode = found->Status;
        identity.publicKey = found->PublicKey;
        identity.firewalled = network.IsFirewalled;
        identity.screenName = found->Alias;
        identity.clientVersion = found->Version;
        // Stored before the routes are dropped, so that a new lookup already finds the new
        // addresses.
        m_database->Store(peerId, identity);
        // A changed identity: the next message looks the route up again.
        (void)Core().DropRelayedRoutes(peerId);
        return "ok " + found->Status;
    }
    return "error unknown peer";
}

std::string PeerClient::Send(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return "error usage";
    auto message = RefPtr<PeerMessage>::Adopt(new RefCountImpl<PeerMessage>);
    message->request = std::make_unique<ccm::request>();
    // The first three words are the peer, the timeout and the relay flag. With "30 1 hi there"
    // after the peer, the text "hi there" goes out as a chat message; with "30 1" alone the
    // request is GetOnlineStatus.
    if (args.size() > 3)
        message->request->Add<ccm::SendChatMessage>().Message = Joined(args, 3);
    else
        message->request->Add<ccm::GetOnlineStatus>();
    std::string xml;
    // Written out before the message goes to the core, so the answer shows it as it was built
    // here.
    SaveXmlToString(*message, xml);
    const auto outcome = MakeRefCounted<Outcome>(*this);
    // VNC_OK means that the core took the message, not that the peer got it; the outcome object
    // prints what becomes of it. A timeout that is not a number throws before anything is sent,
    // and only the exact word "1" turns the relay on.
    const int result =
        Core().SendClientMessage(args[0], message.get(), args[2] == "1", std::stoi(args[1]), true, outcome.get());
    return result == VNC_OK ? "ok " + Escape(xml) : "error " + std::to_string(result);
}

std::string PeerClient::Advance(const std::vector<std::string>& args)
{
    const int seconds = args.size() == 1 ? std::stoi(args[0]) : 0;
    // "advance 8" makes two steps, while "advance 6" is refused because it would end between two
    // timer passes. A missing number counts as 0 and is refused too.
    if (seconds <= 0 || seconds % kTimerStepSeconds != 0)
        return "error usage";
    // Both timers run every 4 s of this clock. Each step starts once both
    // wait for the end of the step, and ends after both passes, so that
    // what a pass does is done before the next step.
    constexpr auto kStep = std::chrono::seconds(kTimerStepSeconds);
    for (int moved = 0; moved < seconds; moved += kTimerStepSeconds) {
        // The two waiters are the core's timer and the switchboard's. If the clock moved before
        // one of them waits, that timer would count its 4 s from the new time and make no pass in
        // this step.
        if (!m_clock.AwaitWaitersAt(m_clock.Now() + kStep, 2))
            return "error timers not waiting";
        // Both counts are read before the clock moves. Read afterwards, they could already include
        // the new pass, and the wait for a higher count would run until its deadline.
        const std::uint64_t core = Core().GetTimerPassCount();
        const std::uint64_t relay = Core().GetSwitchboard().GetTimerPassCount();
        m_clock.Advance(kStep);
        if (!WaitUntil([&] {
                return Core().GetTimerPassCount() > core && Core().GetSwitchboard().GetTimerPassCount() > relay;
            }))
            return "error timer";
    }
    return "ok";
}

std::string PeerClient::Actions()
{
    csm::message request;
    NewRequest<csm::GetPendingActions>(request);
    csm::message reply;
    const std::string failed = ExchangeWithServer(Core(), request, reply);
    if (!failed.empty())
        return failed;
    const auto* answer = reply.response->Get<csm::GetPendingActionsResponse>();
    if (!answer)
        return "error no actions response";
    // The events are printed before the answer is returned, so whoever reads "ok 3" has the three
    // action lines already. A missing peer is written as "-" to keep the data in fifth place;
    // missing data leaves that place empty.
    for (const auto& action : answer->Actions)
        Emit("action " + action->ID + " " + std::to_string(action->ActionType) + " " +
             action->PeerGUID.value_or("-") + " " + Escape(action->Data.value_or("")));
    return "ok " + std::to_string(answer->Actions.size());
}

std::string PeerClient::Purge(const std::vector<std::string>& ids)
{
    csm::message request;
    // The ids are passed on as typed. Without any, the request still goes out with an empty list.
    NewRequest<csm::PurgeActions>(request).ActionIDs = ids;
    csm::message reply;
    const std::string failed = ExchangeWithServer(Core(), request, reply);
    return failed.empty() ? "ok" : failed;
}

// Adds one word for each connection: port 8080 with route priority 1 and state 2 reads "8080/1/2".
// Without connections the answer is a bare "ok".
std::string PeerClient::Connections()
{
    std::vector<SwitchboardConnectionStatus> rows;
    (void)Core().GetSwitchboard().GetConnectionStatus(rows);
    std::string answer = "ok";
    for (const auto& row : rows) {
        std::uint16_t port = 0;
        (void)row.peerAddress.GetPort(port);
        answer += " " + std::to_string(port) + "/" + std::to_string(row.routePriority) + "/" +
                  std::to_string(row.state);
    }
    return answer;
}

std::string PeerClient::Discover(const std::vector<std::string>& args)
{
    in_addr own{};
    // inet_pton gives 1 only for a valid dotted address, so a host name is refused here.
    if (args.size() != 2 || inet_pton(AF_INET, args[1].c_str(), &own) != 1)
        return "error usage";
    const auto port = static_cast<std::uint16_t>(std::stoi(args[0]));
    PPL_SockAddr broadcast;
    broadcast.SetAddress(0x7FFFFFFF);
    broadcast.SetPort(port);
    // Broadcasts reach only listeners on every interface.
    Core().SetDiscoverySettings({port, broadcast, ntohl(own.s_addr)});
    return Core().StartDiscoveryListener() == VNC_OK ? "ok" : "error listener";
}

} // namespace tulk::test
