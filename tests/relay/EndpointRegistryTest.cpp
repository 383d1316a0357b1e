/*
 * Checks which connection an EndpointRegistry picks for a client name and what stays registered
 * after each way of removing entries. The first two tests call the registry directly. The last
 * sends announce and unannounce packets through the router of the same Switchboard and reads the
 * effect in the registry. Reference counts show whether the registry lets go of the connections it
 * held.
 */
#include "protocol/SwitchboardHeaders.h"
#include "relay/EndpointRegistry.h"
#include "relay/Switchboard.h"
#include "relay/SwitchboardConnection.h"
#include "relay/SwitchboardPacketBuilders.h"
#include "relay/SwitchboardRouter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Connections without sockets, of the given route priorities, owned by one
// Switchboard whose registry and router the tests drive directly.
class EndpointRegistryTest : public ::testing::Test {
protected:
    RefPtr<SwitchboardConnection> Make(int priority)
    {
        SwitchboardConnection* made = nullptr;
        CreateSwitchboardConnection(&made);
        auto connection = RefPtr<SwitchboardConnection>::Adopt(made);
        connection->Init(&m_switchboard, Switchboard::kDataQueueLimit, priority, 0);
        return connection;
    }

    SwitchboardConnection* Best(const std::string& client)
    {
        RefPtr<SwitchboardConnection> found;
        // The local reference ends with the return, so the raw pointer is good for comparing only
        // while the test holds its own RefPtr to the connection.
        return m_registry.FindEndpoint(client, found) == SwitchboardResult::NoError ? found.get() : nullptr;
    }

    Switchboard m_switchboard;
    // Bound from m_switchboard, so it has to be declared after it.
    EndpointRegistry& m_registry = *m_switchboard.GetEndpointRegistry();
};

} // namespace

TEST_F(EndpointRegistryTest, HighestRoutePriorityWinsWhateverTheKind)
{
    const auto proxy = Make(0);
    const auto direct = Make(1);
    // The lower priority is registered first and with the announced kind, so neither order nor
    // kind can explain why the other connection wins.
    m_registry.Register(proxy.get(), "A", EndpointKind::EndpointAnnounced);
    m_registry.Register(direct.get(), "A", EndpointKind::EndpointLearned);
    m_registry.Register(direct.get(), "B", EndpointKind::EndpointLearned);
    EXPECT_EQ(Best("A"), direct.get());

    std::set<std::string> clients;
    m_registry.GetClientsOfConnection(direct.get(), clients);
    EXPECT_EQ(clients, (std::set<std::string>{"A", "B"}));

    m_registry.UnregisterConnection(direct.get());
    // With the priority 1 entry gone, "A" falls back to the priority 0 connection, while "B" had
    // no other endpoint.
    EXPECT_EQ(Best("A"), proxy.get());
    EXPECT_EQ(Best("B"), nullptr);
    // Emptied first, or the names from the earlier call would still be in the set and hide an
    // empty result.
    clients.clear();
    m_registry.GetClientsOfConnection(direct.get(), clients);
    EXPECT_TRUE(clients.empty());
}

TEST_F(EndpointRegistryTest, KindsAndReferences)
{
    const auto connection = Make(0);
    // The baseline before any registration; the later checks count from it rather than from a
    // fixed number.
    const long before = static_cast<RefCountImpl<SwitchboardConnection>*>(connection.get())->RefCount();
    m_registry.Register(connection.get(), "A", EndpointKind::EndpointAnnounced);
    m_registry.Register(connection.get(), "A", EndpointKind::EndpointLearned);  // keeps the first kind
    EXPECT_EQ(m_registry.FindEndpointOfKind("A", nullptr, EndpointKind::EndpointLearned),
              SwitchboardResult::NotFound);
    EXPECT_EQ(m_registry.FindEndpointOfKind("A", nullptr, EndpointKind::EndpointAnnounced),
              SwitchboardResult::NoError);
    // Both indexes hold a reference while the endpoint exists.
    EXPECT_EQ(static_cast<RefCountImpl<SwitchboardConnection>*>(connection.get())->RefCount(), before + 2);

    const auto other = Make(1);
    // At priority 1 this connection would win "A", so finding the first one again shows that only
    // the learned entry was removed.
    m_registry.Register(other.get(), "A", EndpointKind::EndpointLearned);
    m_registry.UnregisterKind("A", EndpointKind::EndpointLearned);
    EXPECT_EQ(Best("A"), connection.get());
    m_registry.Unregister(other.get(), "A");  // not registered: nothing happens
    m_registry.UnregisterClient("A");
    EXPECT_EQ(Best("A"), nullptr);
    EXPECT_EQ(static_cast<RefCountImpl<SwitchboardConnection>*>(connection.get())->RefCount(), before);
}

TEST_F(EndpointRegistryTest, AnnounceReplacesOtherEndpointsUnlessBitFourIsSet)
{
    // The two values differ only in the bit worth 4: 2 is binary 010 and 6 is 110. With 2 the
    // announcement must remove the three other endpoints of "X"; with 6 they must all stay.
    for (const unsigned bits : {2u, 6u}) {
        m_switchboard.SetOptionBits(bits);
        // One of them outranks the announcing connection, which has priority 0, so replacement is
        // shown not to depend on priority.
        std::vector<RefPtr<SwitchboardConnection>> others = {Make(0), Make(0), Make(1)};
        for (const auto& connection : others)
            m_registry.Register(connection.get(), "X", EndpointKind::EndpointLearned);
        const auto announcing = Make(0);
        SwitchboardPacketPtr announce = NewSwitchboardPacket();
        BuildClientAnnouncePacket(*announce, "X");
        EXPECT_EQ(m_switchboard.GetRouter()->OnClientAnnounce(announce, announcing.get()),
                  SwitchboardResult::NoError);
        EXPECT_TRUE(m_registry.IsRegistered(announcing.get(), "X"));
        for (const auto& connection : others)
            EXPECT_EQ(m_registry.IsRegistered(connection.get(), "X"), bits == 6u) << bits;

        SwitchboardPacketPtr unannounce = NewSwitchboardPacket();
        BuildClientUnannouncePacket(*unannounce, "X");
        m_switchboard.GetRouter()->OnClientUnannounce(unannounce, announcing.get());
        EXPECT_FALSE(m_registry.IsRegistered(announcing.get(), "X"));
        // In the round with 6 the other endpoints are still registered, so clearing keeps each
        // round independent of the one before.
        m_registry.Clear();
    }
}
