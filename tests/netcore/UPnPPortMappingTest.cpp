/*
 * Checks UPnP port mapping at three levels: AddUPnPPortMapping against a fake gateway,
 * UPnPGatewaySearch with a scripted search function, and ChooseListenPort fed with real mapping
 * results. Those results are 0 for mapped, 1 for busy, 2 for no gateway known yet or found, and 4
 * for refused. The fixture waits for the shared search first, while the scripted one holds its
 * answer back until the test releases it.
 */
#include "tests/netcore/SignInFixture.h"

#include "netcore/signin/ListenPort.h"
#include "netcore/signin/UPnPGatewaySearch.h"
#include "netcore/signin/UPnPPortMapping.h"

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace tulk::test {
namespace {

// The loopback server's fake gateway, named by its description URL.
class UPnPPortMappingTest : public SignInTest {
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one must stop
        // itself too.
        if (HasFatalFailure())
            return;
        m_app->GlobalSettings()->RegisterString("UPnPGatewayURL", "Global", Server().HttpUrl("/upnp/rootDesc.xml"),
                                                false);
        // The gateway known, so that every mapping below answers at once.
        StartUPnPGatewaySearch();
        UPnPGatewaySearch::Instance().Wait();
    }
    // A port that nothing here listens on, with the next one free too.
    static int FreePortPair()
    {
        // Steps by two, so pairs never overlap: 42000 and 42001, then 42002 and 42003. The ports
        // are only probed, not held.
        for (int port = 42000; port < 43000; port += 2) {
            if (IsPortFree(port) && IsPortFree(port + 1))
                return port;
        }
        return 0;
    }
};

TEST_F(UPnPPortMappingTest, TheGatewaysAnswersMapToTheResults)
{
    std::string external;
    EXPECT_EQ(AddUPnPPortMapping(5272, 5272, "Project Tulk", &external), 0);
    EXPECT_EQ(external, "203.0.113.7");
    EXPECT_EQ(Server().Recorded(-2, "element"), "AddPortMapping");
    EXPECT_EQ(Server().Recorded(-2, "port"), "5272");
    EXPECT_EQ(Server().Recorded(-2, "client"), "127.0.0.1");
    EXPECT_EQ(Server().Recorded(-2, "description"), "Project Tulk");

    ASSERT_EQ(Server().Command("upnp busy 5272"), "ok");
    EXPECT_EQ(AddUPnPPortMapping(5272, 5272, "Project Tulk", nullptr), 1);
    EXPECT_EQ(AddUPnPPortMapping(5273, 5273, "Project Tulk", nullptr), 0);

    ASSERT_EQ(Server().Command("upnp refuse"), "ok");
    EXPECT_EQ(AddUPnPPortMapping(5272, 5272, "Project Tulk", nullptr), 4);

    m_app->GlobalSettings()->SetString("UPnPGatewayURL", Server().HttpUrl("/upnp/missing.xml"), true);
    // This 2 comes without waiting for a search at the new address; the one after Wait means that
    // the finished search found nothing.
    EXPECT_EQ(AddUPnPPortMapping(5272, 5272, "Project Tulk", nullptr), 2);
    UPnPGatewaySearch::Instance().Wait();
    EXPECT_EQ(AddUPnPPortMapping(5272, 5272, "Project Tulk", nullptr), 2) << "no gateway there";
}

// A gateway that has not answered yet: mappings wait for nothing, and the
// one asked for last is made once it answers.
TEST(UPnPGatewaySearchTest, MappingsNeverWaitForTheSearchAndFollowItsAnswer)
{
    std::promise<void> answer;
    const std::shared_future<void> answered = answer.get_future().share();
    std::atomic<int> searches {0};
    // Blocks until the promise is set, then lets later searches straight through; a shared future
    // can be waited on by each of them.
    UPnPGatewaySearch search([&](const std::string& url) -> std::optional<UPnPGateway> {
        ++searches;
        answered.wait();
        if (url == "nowhere")
            return std::nullopt;
        return UPnPGateway {"http://gateway/control", "urn:schemas-upnp-org:service:WANIPConnection:1"};
    });
    std::mutex mutex;
    std::vector<int> mapped;
    const auto mapping = [&](int port) {
        // port is copied because the mapping can run after mapping(port) has returned. An
        // unexpected gateway records a negative number, -5273 for 5273, so the list checks cover
        // the gateway too.
        return [&, port](const UPnPGateway& gateway, std::string* external) {
            const std::lock_guard lock(mutex);
            mapped.push_back(gateway.controlUrl == "http://gateway/control" ? port : -port);
            if (external != nullptr)
                *external = "203.0.113.7";
            return port == 5272 ? 1 : 0; // busy there
        };
    };
    const auto mappedPorts = [&] {
        const std::lock_guard lock(mutex);
        return mapped;
    };

    EXPECT_EQ(search.Map("", mapping(5272), nullptr), 2);
    EXPECT_EQ(search.Map("", mapping(5273), nullptr), 2);
    EXPECT_TRUE(mappedPorts().empty());
    answer.set_value();
    search.Wait();
    EXPECT_EQ(mappedPorts(), std::vector<int> {5273});

    // Known now: the gateway's own answer, at once.
    std::string external;
    EXPECT_EQ(search.Map("", mapping(5272), &external), 1);
    EXPECT_EQ(search.Map("", mapping(5274), &external), 0);
    EXPECT_EQ(external, "203.0.113.7");
    search.Start("");
    EXPECT_EQ(searches, 1) << "a known gateway is not searched again";

    // Another address is a search of its own; finding nothing keeps nothing.
    EXPECT_EQ(search.Map("nowhere", mapping(6000), nullptr), 2);
    search.Wait();
    EXPECT_EQ(search.Map("nowhere", mapping(6001), nullptr), 2);
    search.Wait();
    // One search for the first address and one for each call at "nowhere", since a failure is not
    // remembered: 1 + 2 = 3.
    EXPECT_EQ(searches, 3);
    // 5272 is here though it answered busy, as it is recorded before the result is returned.
    EXPECT_EQ(mappedPorts(), (std::vector<int> {5273, 5272, 5274}));
}

TEST_F(UPnPPortMappingTest, APortBusyOnTheGatewayMovesTheChoiceToTheNextPort)
{
    // The next port must be free too: with 42000 busy on the gateway, the choice moves to 42001
    // and is saved as ListenPort.
    const int start = FreePortPair();
    ASSERT_NE(start, 0);
    m_app->UserSettings()->SetDWORD("ListenPort", static_cast<std::uint32_t>(start), true);
    m_app->UserSettings()->SetDWORD("UseUPNPPortForwarding", 1, true);
    ASSERT_EQ(Server().Command("upnp busy " + std::to_string(start)), "ok");
    int port = 0;
    std::string address;
    ASSERT_TRUE(ChooseListenPort(port, address, [](int candidate, const std::string& description) {
        return AddUPnPPortMapping(candidate, candidate, description.c_str(), nullptr);
    }));
    EXPECT_EQ(port, start + 1);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(m_app->Number("ListenPort"), static_cast<std::uint32_t>(start + 1));
    EXPECT_EQ(m_app->Setting("IPAddress"), "127.0.0.1");
}

} // namespace
} // namespace tulk::test
