#pragma once

#include "tests/support/BuildPaths.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tulk::test {

// The member GUIDs the loopback server gives alice and bob.
inline const std::string kAlice = "A11CE000000000000000000000000001";
inline const std::string kBob = "B0B00000000000000000000000000002";

// Two headless sign-in clients, alice and bob, in processes of their own,
// signed in through the loopback server and the rig's router, each in a
// home of its own; with `befriend`, contacts of each other too. `program`
// names the build path of a client built over the sign-in client.
class SignInClientPair : public ::testing::Test {
public:
    // Waits until the client has stored what its sign-in asked the server
    // of the member's own identity, profile and pictures: an answer that
    // lands later would overwrite what the member changes in between.
    static void AwaitOwnAnswers(PeerProgram& client, const std::string& guid)
    {
        ASSERT_TRUE(WaitFor([&] {
            const std::string calls = client.Command("calls");
            return calls.find("own identity stored") != std::string::npos &&
                   calls.find("profile of " + guid) != std::string::npos &&
                   calls.find("avatars of " + guid) != std::string::npos;
        })) << client.Command("calls");
    }

    // Two signed-in clients, each given by its member GUID and user name,
    // take each other as contacts and learn where the other is.
    static void Befriend(PeerProgram& one, const std::string& oneGuid, const std::string& oneName,
                         PeerProgram& other, const std::string& otherGuid, const std::string& otherName)
    {
        ASSERT_EQ(one.Command("addcontact " + otherGuid), "ok");
        ASSERT_EQ(other.Command("addcontact " + oneGuid), "ok");
        ASSERT_EQ(one.Command("identify " + otherGuid), "ok");
        ASSERT_EQ(other.Command("identify " + oneGuid), "ok");
        ASSERT_TRUE(WaitFor([&] { return one.Command("contact " + otherGuid) == "ok " + otherName + " 0002 0001"; }));
        ASSERT_TRUE(WaitFor([&] { return other.Command("contact " + oneGuid) == "ok " + oneName + " 0002 0001"; }));
    }

protected:
    explicit SignInClientPair(bool befriend = false, std::string program = "SIGNIN_CLIENT")
        : m_befriend(befriend), m_program(std::move(program))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.IsRunning());
        m_router = std::make_unique<PeerProgram>(std::vector<std::string>{BuildPath("PEER_ROUTER")},
                                                 std::vector<std::string>{});
        unsigned port = 0;
        ASSERT_EQ(std::sscanf(m_router->NextAnswer().c_str(), "READY %u", &port), 1);
        ASSERT_EQ(m_server.Command("router " + std::to_string(port)), "ok");
        m_alice = Client(m_homeA, "alice", "wonderland");
        m_bob = Client(m_homeB, "bob", "builder");
        ASSERT_EQ(m_alice->NextAnswer(), "READY");
        ASSERT_EQ(m_bob->NextAnswer(), "READY");
        ASSERT_EQ(m_alice->Command("signin"), "ok 3");
        ASSERT_EQ(m_bob->Command("signin"), "ok 3");
        if (m_befriend)
            Befriend();
    }

    // Alice and bob take each other as contacts and learn where the other is.
    void Befriend() { Befriend(*m_alice, kAlice, "alice", *m_bob, kBob, "bob"); }

    std::unique_ptr<PeerProgram> Client(const TempHome& home, const std::string& user, const std::string& password)
    {
        return std::make_unique<PeerProgram>(
            std::vector<std::string>{BuildPath(m_program), m_server.HttpsUrl("/member/" + user + "/directory"),
                                     m_server.CaPath(), user, password},
            std::vector<std::string>{"PROJECTTULK_HOME=" + home.path().string()});
    }

    // The words of an "ok" answer after the "ok"; none for any other answer.
    static std::vector<std::string> OkWords(const std::string& answer)
    {
        std::istringstream words(answer);
        std::string first;
        if (!(words >> first) || first != "ok")
            return {};
        return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    }

    // How often the client was sent the peer request by the sender.
    static std::size_t PeerRequestsFrom(PeerProgram& client, const std::string& request, const std::string& sender)
    {
        const std::string calls = client.Command("calls");
        const std::string line = "peer request " + request + " from " + sender;
        std::size_t count = 0;
        for (std::size_t at = calls.find(line); at != std::string::npos; at = calls.find(line, at + 1))
            ++count;
        return count;
    }

    static std::string FileBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    bool m_befriend;
    std::string m_program;
    LoopbackServer m_server;
    TempHome m_homeA{false};
    TempHome m_homeB{false};
    std::unique_ptr<PeerProgram> m_router;
    std::unique_ptr<PeerProgram> m_alice;
    std::unique_ptr<PeerProgram> m_bob;
};

} // namespace tulk::test
