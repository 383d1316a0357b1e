/*
 * Brings up a loopback server, a router and two client programs, signs alice and bob in and makes
 * them contacts of each other. Start keeps that order because the server must learn the router's
 * port before the clients sign in. The constructor drops Start's result, so a failed step shows in
 * the text left in m_failure. Stop ends both clients before the router.
 */
#include "bench/ContactPair.h"

#include "tests/support/BuildPaths.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using tulk::test::BuildPath;
using tulk::test::PeerProgram;

ContactPair::ContactPair(const std::string& program)
{
    (void)Start(program);
}

bool ContactPair::Start(const std::string& program)
{
    if (!m_server.IsRunning()) {
        m_failure = "the loopback server did not start";
        return false;
    }
    m_router = std::make_unique<PeerProgram>(std::vector<std::string>{BuildPath("PEER_ROUTER")},
                                             std::vector<std::string>{});
    unsigned port = 0;
    if (std::sscanf(m_router->NextAnswer().c_str(), "READY %u", &port) != 1 ||
        m_server.Command("router " + std::to_string(port)) != "ok") {
        m_failure = "the router did not start";
        return false;
    }
    m_alice = Client(program, m_homeA, "alice", "wonderland");
    m_bob = Client(program, m_homeB, "bob", "builder");
    if (!m_alice || !m_bob) {
        m_failure = "a client did not start or sign in";
        return false;
    }
    // The clients answer a command before the contact is complete on both sides, so the final
    // state is polled for each of them.
    if (m_alice->Command("addcontact " + kBob) != "ok" || m_bob->Command("addcontact " + kAlice) != "ok" ||
        m_alice->Command("identify " + kBob) != "ok" || m_bob->Command("identify " + kAlice) != "ok" ||
        !AwaitAnswer(*m_alice, "contact " + kBob, "ok bob 0002 0001") ||
        !AwaitAnswer(*m_bob, "contact " + kAlice, "ok alice 0002 0001")) {
        m_failure = "alice and bob did not become contacts";
        return false;
    }
    return true;
}

std::unique_ptr<PeerProgram> ContactPair::Client(const std::string& program, const tulk::test::TempHome& home,
                                                 const std::string& user, const std::string& password)
{
    auto client = std::make_unique<PeerProgram>(
        std::vector<std::string>{BuildPath(program), m_server.HttpsUrl("/member/" + user + "/directory"),
                                 m_server.CaPath(), user, password},
        std::vector<std::string>{"PROJECTTULK_HOME=" + home.path().string()});
    // A client that isn't ready or can't sign in is destroyed here, and Start sees null.
    if (client->NextAnswer() != "READY" || client->Command("signin") != "ok 3")
        return nullptr;
    return client;
}

bool ContactPair::Stop()
{
    // Both results are stored first, so a failure of bob doesn't keep alice from being stopped. A
    // program that was never started counts as stopped.
    const bool bob = !m_bob || m_bob->Stop();
    const bool alice = !m_alice || m_alice->Stop();
    return bob && alice && (!m_router || m_router->Stop());
}

bool AwaitAnswer(PeerProgram& program, const std::string& line, const std::string& answer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (program.Command(line) != answer) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
