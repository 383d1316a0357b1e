#pragma once

#include "core/live/RefCounted.h"
#include "tests/support/FakeClock.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ILogOutHandler;
class IVadroNetEventHandler;
class VadroNetCore;
namespace ccm {
class message;
}

namespace tulk::test {

// A member's client without windows, for the tests between processes: one
// VadroNetCore on a fake clock with its own key pair and account, driven by
// one command a line. Each command answers one line, "ok ..." or
// "error ..."; what the core reports by itself (peer requests, replies,
// failures, proxy errors, local peers, log lines) comes as lines whose first
// word names the event. Text that may hold line breaks is written with "\n"
// and "\\" escapes. Commands are listed in PeerClient.cpp.
class PeerClient {
public:
    // The words of a command line after its name; the answer line.
    using Command = std::function<std::string(const std::vector<std::string>& args)>;

    struct Account {
        // Where the core fetches its network directory.
        std::string directoryUrl;
        // The CA of the test server.
        std::string caPath;
        std::string username;
        std::string password;
    };

    explicit PeerClient(Account account);
    ~PeerClient();
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    // Starts the core and makes the key pair; false when the core does not
    // start.
    bool Start();
    // Adds a command, or replaces the one of that name: the way further
    // kinds of peer traffic join the program.
    void AddCommand(const std::string& name, Command command);
    // Transfers between peers (the core's transfer callbacks) go to
    // `transfers`, which outlives the core's work.
    void SetTransfers(IVadroNetEventHandler* transfers) { m_transfers = transfers; }
    // Sees every peer request before it is answered, without the core lock.
    using RequestHook = std::function<void(const std::string& peerId, const ccm::message& request)>;
    void SetRequestHook(RequestHook hook) { m_requestHook = std::move(hook); }
    // Answers the requests it knows (true, with the reply filled); the rest
    // get the default answer.
    using Responder = std::function<bool(const std::string& peerId, ccm::message& request, ccm::message& reply)>;
    void SetResponder(Responder responder) { m_responder = std::move(responder); }
    // The responder set so far, for one that answers some requests itself
    // and hands on the rest.
    const Responder& GetResponder() const { return m_responder; }
    // Runs one command line; its answer line.
    std::string Run(const std::string& line);
    // Writes one line to standard output, whole; any thread.
    void Emit(const std::string& line);

    VadroNetCore& Core();
    FakeClock& Clock() { return m_clock; }

    // `text` with line breaks and backslashes escaped, fit for one line.
    static std::string Escape(const std::string& text);

private:
    class Events;
    class Database;
    class Outcome;
    class LogLines;

    void AddPeerCommands();

    std::string SignIn();
    std::string SignOut();
    std::string Identify(const std::string& peerId);
    std::string Send(const std::vector<std::string>& args);
    std::string Advance(const std::vector<std::string>& args);
    std::string Actions();
    std::string Purge(const std::vector<std::string>& ids);
    std::string Connections();
    std::string Discover(const std::vector<std::string>& args);

    Account m_account;
    FakeClock m_clock;
    RefPtr<Events> m_events;
    RefPtr<Database> m_database;
    RefPtr<ILogOutHandler> m_log;
    std::map<std::string, Command> m_commands;
    IVadroNetEventHandler* m_transfers = nullptr;
    RequestHook m_requestHook;
    Responder m_responder;
    std::mutex m_outputMutex;
    // The core Start made, until this ends.
    VadroNetCore* m_core = nullptr;
    bool m_started = false;
    bool m_directoryLoaded = false;
    std::string m_publicKey;
};

} // namespace tulk::test
