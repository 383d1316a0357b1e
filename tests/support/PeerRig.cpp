/*
 * Brings the processes up in the order they need each other: the server, then the router, whose
 * READY line gives the port the server is told, then clients A and B. A failure before the clients
 * leaves the constructor early, with the running flag false and the later pointers null. Stop goes
 * the other way, clients before router.
 */
#include "tests/support/PeerRig.h"

#include "tests/support/BuildPaths.h"

#include <cstdio>
#include <string>
#include <utility>

namespace tulk::test {

PeerRig::PeerRig()
{
    if (!m_server.IsRunning())
        return;
    m_router = std::make_unique<PeerProgram>(std::vector<std::string>{BuildPath("PEER_ROUTER")}, std::vector<std::string>{});
    unsigned port = 0;
    // "READY 40123" gives port 40123; "FAILED" or "timeout" matches nothing and ends the start.
    if (std::sscanf(m_router->NextAnswer().c_str(), "READY %u", &port) != 1 || port == 0 || port > 65535)
        return;
    m_routerPort = static_cast<std::uint16_t>(port);
    if (m_server.Command("router " + std::to_string(port)) != "ok")
        return;
    m_a = StartClient(m_homeA, "alice", "wonderland");
    m_b = StartClient(m_homeB, "bob", "builder");
    m_running = m_a && m_b;
}

PeerRig::~PeerRig() = default;

std::string PeerRig::SignInBoth()
{
    for (const auto& [client, user] : {std::pair{m_a.get(), kAlice}, std::pair{m_b.get(), kBob}}) {
        const std::string answer = client->Command("signin");
        if (answer.rfind("ok " + user + " ", 0) != 0)
            return "signin " + user + ": " + answer;
    }
    // A loop of its own, so that both are signed in before either looks the other up.
    for (const auto& [client, peer] : {std::pair{m_a.get(), kBob}, std::pair{m_b.get(), kAlice}}) {
        const std::string answer = client->Command("identify " + peer);
        if (answer != "ok 0001")
            return "identify " + peer + ": " + answer;
    }
    return {};
}

bool PeerRig::Stop()
{
    bool clean = true;
    // Stop stands left of the && so that a program is still stopped after an earlier one failed;
    // one that was not started counts as clean.
    for (PeerProgram* program : {m_c.get(), m_b.get(), m_a.get(), m_router.get()})
        clean = (!program || program->Stop()) && clean;
    return clean;
}

bool PeerRig::StartC()
{
    if (m_running && !m_c)
        m_c = StartClient(m_homeC, "carol", "singer");
    return m_c != nullptr;
}

std::unique_ptr<PeerProgram> PeerRig::StartClient(TempHome& home, const std::string& user,
                                                  const std::string& password)
{
    auto client = std::make_unique<PeerProgram>(
        std::vector<std::string>{BuildPath("PEER_CLIENT"), m_server.HttpsUrl("/member/" + user + "/directory"),
                                 m_server.CaPath(), user, password},
        std::vector<std::string>{"PROJECTTULK_HOME=" + home.path().string()});
    // Dropping the client here also kills its process, through the PeerProgram destructor.
    if (client->NextAnswer() != "READY")
        return nullptr;
    return client;
}

} // namespace tulk::test
