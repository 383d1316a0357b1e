#pragma once

#include "tests/support/LoopbackServer.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"

#include <memory>
#include <string>

// Alice and bob as two headless client programs (the build path `program`)
// and the rig's router, programs of their own on 127.0.0.1, signed in
// through the loopback server, each in a home of its own, and contacts of
// each other who know where the other is.
class ContactPair {
public:
    static inline const std::string kAlice = "A11CE000000000000000000000000001";
    static inline const std::string kBob = "B0B00000000000000000000000000002";

    explicit ContactPair(const std::string& program);

    // Empty when all is up, else the step that failed.
    const std::string& Failure() const { return m_failure; }
    tulk::test::PeerProgram& Alice() { return *m_alice; }
    tulk::test::PeerProgram& Bob() { return *m_bob; }
    // Stops the clients, then the router: true when each exited cleanly.
    bool Stop();

private:
    bool Start(const std::string& program);
    std::unique_ptr<tulk::test::PeerProgram> Client(const std::string& program, const tulk::test::TempHome& home,
                                                    const std::string& user, const std::string& password);

    tulk::test::LoopbackServer m_server;
    tulk::test::TempHome m_homeA{false};
    tulk::test::TempHome m_homeB{false};
    std::unique_ptr<tulk::test::PeerProgram> m_router;
    std::unique_ptr<tulk::test::PeerProgram> m_alice;
    std::unique_ptr<tulk::test::PeerProgram> m_bob;
    std::string m_failure;
};

// Asks until the answer comes, 90 s at most: false when it never did.
bool AwaitAnswer(tulk::test::PeerProgram& program, const std::string& line, const std::string& answer);
