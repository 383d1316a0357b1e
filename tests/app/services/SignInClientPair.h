#pragma once

#include "tests/support/BuildPaths.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PeerProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tulk::test {

// Two headless sign-in clients, alice and bob, in processes of their own,
// signed in through the loopback server and the rig's router, each in a
// home of its own.
class SignInClientPair : public ::testing::Test {
protected:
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
    }

    // Alice and bob confirmed contacts of each other, each knowing where the
    // other is online.
    void BecomeContacts()
    {
        const std::string alice = "A11CE000000000000000000000000001";
        const std::string bob = "B0B00000000000000000000000000002";
        ASSERT_EQ(m_alice->Command("addcontact " + bob), "ok");
        ASSERT_EQ(m_bob->Command("addcontact " + alice), "ok");
        ASSERT_EQ(m_alice->Command("identify " + bob), "ok");
        ASSERT_EQ(m_bob->Command("identify " + alice), "ok");
        ASSERT_TRUE(WaitFor([&] { return m_alice->Command("contact " + bob) == "ok bob 0002 0001"; }));
        ASSERT_TRUE(WaitFor([&] { return m_bob->Command("contact " + alice) == "ok alice 0002 0001"; }));
    }

    std::unique_ptr<PeerProgram> Client(const TempHome& home, const std::string& user, const std::string& password)
    {
        return std::make_unique<PeerProgram>(
            std::vector<std::string>{BuildPath("SIGNIN_CLIENT"), m_server.HttpsUrl("/member/" + user + "/directory"),
                                     m_server.CaPath(), user, password},
            std::vector<std::string>{"PROJECTTULK_HOME=" + home.path().string()});
    }

    LoopbackServer m_server;
    TempHome m_homeA{false};
    TempHome m_homeB{false};
    std::unique_ptr<PeerProgram> m_router;
    std::unique_ptr<PeerProgram> m_alice;
    std::unique_ptr<PeerProgram> m_bob;
};

} // namespace tulk::test
