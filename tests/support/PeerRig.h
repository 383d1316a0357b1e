#pragma once

#include "tests/support/LoopbackServer.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tulk::test {

// Two members' clients and their router in processes of their own, with the
// loopback server: client A signs in as "alice", client B as "bob" (and on
// demand client C as "carol"), all homed at the router (our Switchboard forwarding for others). Each client
// runs its core on a fake clock moved by its "advance" command, in a
// PROJECTTULK_HOME of its own. Everything stops with the object.
class PeerRig {
public:
    static inline const std::string kAlice = "A11CE000000000000000000000000001";
    static inline const std::string kBob = "B0B00000000000000000000000000002";
    static inline const std::string kCarol = "CA401000000000000000000000000003";

    // Starts the server, the router and the two clients (not yet signed
    // in); a test checks IsRunning.
    PeerRig();
    ~PeerRig();
    PeerRig(const PeerRig&) = delete;
    PeerRig& operator=(const PeerRig&) = delete;

    bool IsRunning() const { return m_running; }
    // Signs A and B in and has each look the other up: empty when done,
    // else the step that failed with its answer.
    std::string SignInBoth();
    // Stops the clients and then the router: true when each that was not
    // killed exited cleanly.
    bool Stop();
    LoopbackServer& Server() { return m_server; }
    PeerProgram& Router() { return *m_router; }
    PeerProgram& A() { return *m_a; }
    PeerProgram& B() { return *m_b; }
    // A third client, "carol", for the tests that need one: false when it
    // did not start.
    bool StartC();
    PeerProgram& C() { return *m_c; }
    std::uint16_t RouterPort() const { return m_routerPort; }

private:
    std::unique_ptr<PeerProgram> StartClient(TempHome& home, const std::string& user, const std::string& password);

    LoopbackServer m_server;
    TempHome m_homeA{false};
    TempHome m_homeB{false};
    TempHome m_homeC{false};
    std::unique_ptr<PeerProgram> m_router;
    std::unique_ptr<PeerProgram> m_a;
    std::unique_ptr<PeerProgram> m_b;
    std::unique_ptr<PeerProgram> m_c;
    std::uint16_t m_routerPort = 0;
    bool m_running = false;
};

} // namespace tulk::test
