/*
 * Checks how a directory document travels from the server into the core: the query it is asked
 * with, the result handed to the requester, the properties and endpoint table it fills, and what
 * stays as it was when a download or a parse fails. The fetch tests go through a running core and
 * the loopback server, while ReadingTheDocument hands text straight to the parser. These share the
 * table behind GetEndpointTable, which the base fixture clears before each test. The EndpointTable
 * tests at the end make their own table and need no core.
 */
#include "core/xml/XmlDocument.h"
#include "netcore/directory/DirectoryResult.h"
#include "netcore/directory/EndpointTable.h"
#include "netcore/directory/NetworkDirectoryFetch.h"
#include "netcore/directory/NetworkDirectoryWorkItem.h"
#include "tests/netcore/NetCoreFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tulk::test {
namespace {

class NetworkDirectoryTest : public NetCoreTest {
protected:
    void SetUp() override
    {
        NetCoreTest::SetUp();
        StartCore();
    }
};

// A directory with the required parts and whatever `extra` adds at the end.
std::string Directory(const std::string& extra, const std::string& searchEnabled = "true")
{
    // The upload limit "-3x" ends in a letter on purpose, to show that reading the number stops at
    // the first character that does not belong to it.
    return "<NetworkDirectory><ServerLocation><Business>https://biz</Business><Search>s</Search></ServerLocation>"
           "<ClientVersion><Required>1</Required><Current>2</Current><UpdateURL>u</UpdateURL></ClientVersion>"
           "<UpdateFrequency><Ping>7</Ping><PublicAlbum>8</PublicAlbum><RoutingServerPing>9</RoutingServerPing>"
           "</UpdateFrequency><RequiredTwinspotSignatureType>0002</RequiredTwinspotSignatureType>"
           "<MaxPublicUpload>-3x</MaxPublicUpload><PublicSearchEnabled>"
        + searchEnabled + "</PublicSearchEnabled>" + extra + "</NetworkDirectory>";
}

TEST_F(NetworkDirectoryTest, FetchHandsOverTheDirectoryAndStoresItsSettings)
{
    // Set before the fetch, because the query is built from the core's properties: the Version
    // from StartCore first, then this code.
    Core().SetProperty("ProductCode", "PC-7");
    const auto replies = MakeRefCounted<DirectoryReplies>();
    ASSERT_EQ(Core().FetchNetworkDirectory(replies.get()), VNC_OK);
    ASSERT_TRUE(replies->WaitForCount(1));
    ASSERT_EQ(replies->Results().front(), VNC_OK);
    EXPECT_EQ(Server().Recorded(-1, "query"), "Version=2.0.0.1&ProductCode=PC-7");

    const DirectoryResult result = replies->Last();
    EXPECT_EQ(result.Current, "2.0.0.1");
    EXPECT_EQ(result.Required, "1.0.0.0");
    EXPECT_EQ(result.UpdateURL, Server().HttpsUrl("/update"));
    EXPECT_EQ(result.RedirectURL, Server().HttpsUrl("/redirect-home"));
    EXPECT_EQ(result.ClientGUID, "C0FFEE00000000000000000000000003");
    EXPECT_EQ(result.Username, "welcome");
    EXPECT_EQ(result.Alias, "Welcome");
    EXPECT_EQ(result.Ping, 300);
    EXPECT_EQ(result.RequiredTwinspotSignatureType, "0001");
    EXPECT_EQ(result.MaxPublicUpload, 25);
    EXPECT_TRUE(result.PublicSearchEnabled);
    EXPECT_EQ(result.ServerMessageText, "");

    std::string value;
    // The settings of the document also land in the core's properties, where a number such as the
    // ping frequency comes back as text.
    ASSERT_TRUE(Core().GetRequiredProperty("RouterPingFrequency", value, true));
    EXPECT_EQ(value, "45");
    ASSERT_TRUE(Core().GetRequiredProperty("ServerURL", value, true));
    EXPECT_EQ(value, Server().HttpUrl("/business"));
    EXPECT_EQ(GetEndpointTable().Lookup(2), Server().HttpsUrl("/login"));
    // 99 has no endpoint of its own, so the lookup falls back to the default address.
    EXPECT_EQ(GetEndpointTable().Lookup(99), Server().HttpsUrl("/default"));
}

TEST_F(NetworkDirectoryTest, VariantsReachTheRequester)
{
    ASSERT_EQ(Server().Command("directory message"), "ok");
    NetworkDirectoryWorkItem item(&Core(), nullptr); // no handler: nothing to tell
    item.Run();

    const auto replies = MakeRefCounted<DirectoryReplies>();
    NetworkDirectoryWorkItem(&Core(), replies.get()).Run(); // on this thread, as the login controller does
    // No wait is needed here: Run works on the calling thread and has delivered its result when it
    // returns.
    ASSERT_EQ(replies->Results(), std::vector<VNCResult>{VNC_OK});
    EXPECT_EQ(replies->Last().ServerMessageText, "Maintenance tonight");
    EXPECT_FALSE(replies->Last().ContinueAfterMessage);
    EXPECT_EQ(Server().Recorded(-1, "query"), "Version=2.0.0.1"); // no product code
    Core().SetProperty("ProductCode", "");
    NetworkDirectoryWorkItem(&Core(), replies.get()).Run();
    EXPECT_EQ(Server().Recorded(-1, "query"), "Version=2.0.0.1"); // nor an empty one

    ASSERT_EQ(Server().Command("directory required"), "ok");
    NetworkDirectoryWorkItem(&Core(), replies.get()).Run();
    EXPECT_EQ(replies->Last().Current, "3.0.0.0");
    EXPECT_EQ(replies->Last().Required, "3.0.0.0");
}

TEST_F(NetworkDirectoryTest, DownloadFailuresLeaveTheTableAlone)
{
    // A good load comes first, so that the table holds entries which a failing download could
    // damage.
    ASSERT_EQ(LoadDirectory("endpoints"), VNC_OK);
    struct Case {
        const char* variant;
        VNCResult expected;
    };
    const Case cases[] = {
        {"oversize", VNC_Error}, // 40 KB: the buffer refuses the rest
        {"exact", VNC_Error},    // 32,768 bytes: no room for the end mark
        {"http500", VNC_ServerError},
        {"stall", VNC_CommFailure},
    };
    LogCapture log;
    for (const Case& c : cases) {
        // A marker set anew for each case: a fetch that stored its settings would replace it with
        // the server's business address.
        Core().SetProperty("ServerURL", "before");
        // The stall case ends quickly because SetUp lowered the stall limit to one second.
        EXPECT_EQ(LoadDirectory(c.variant), c.expected) << c.variant;
        std::string value;
        ASSERT_TRUE(Core().GetRequiredProperty("ServerURL", value, true));
        EXPECT_EQ(value, "before") << c.variant;
        EXPECT_EQ(GetEndpointTable().Lookup(3), Server().HttpsUrl("/logoff")) << c.variant;
    }
    EXPECT_TRUE(log.Contains("Network Directory fetch: VNC_ServerError"));
    // 32,767 bytes and the end mark together fill the 32,768 bytes exactly.
    EXPECT_EQ(LoadDirectory("under"), VNC_OK); // one byte less fits
}

TEST_F(NetworkDirectoryTest, MissingUrlOrVersionIsLoggedAndTheFetchFails)
{
    (void)VadroNetCore::Shutdown();
    // The fixture's core already has its properties, so it was shut down and a bare one takes its
    // place. Startup writes the new core to m_core, which keeps Core() and TearDown working.
    auto handler = MakeRefCounted<NullEventHandler>();
    auto database = MakeRefCounted<NullDatabase>();
    ASSERT_EQ(VadroNetCore::Startup(handler.get(), database.get(), NoPeerRequests(), Clock::Real(), &m_core), VNC_OK);
    LogCapture log;
    const auto replies = MakeRefCounted<DirectoryReplies>();
    NetworkDirectoryWorkItem(&Core(), replies.get()).Run();
    EXPECT_TRUE(log.Contains("Required property: NetworkDirectoryURL not found!"));
    EXPECT_TRUE(log.Contains("Required property: Version not found!"));
    // Two properties are missing, yet the requester hears of the failure once.
    ASSERT_EQ(replies->Results().size(), 1u);
    EXPECT_NE(replies->Results().front(), VNC_OK);
}

TEST_F(NetworkDirectoryTest, ReadingTheDocument)
{
    DirectoryResult result;
    ASSERT_TRUE(ParseNetworkDirectory(Directory("", "True"), result, &Core()));
    EXPECT_FALSE(result.PublicSearchEnabled); // only "true" is true
    EXPECT_EQ(result.MaxPublicUpload, -3);
    // Without a MessageEndpoints part the business address answers the lookup. The next document
    // has that part, and there an unlisted ID gives an empty string, so the earlier address does
    // not linger.
    EXPECT_EQ(GetEndpointTable().Lookup(2), "https://biz");

    const std::string endpoints =
        "<MessageEndpoints><SpecificEndpoint><FQDN>https://a</FQDN><MessageID>2</MessageID><MessageID>3</MessageID>"
        "</SpecificEndpoint><SpecificEndpoint><FQDN>https://none</FQDN></SpecificEndpoint>"
        "<SpecificEndpoint><FQDN>https://b</FQDN><MessageID>3</MessageID></SpecificEndpoint></MessageEndpoints>";
    ASSERT_TRUE(ParseNetworkDirectory(Directory(endpoints), result, &Core()));
    EXPECT_EQ(GetEndpointTable().Lookup(2), "https://a");
    EXPECT_EQ(GetEndpointTable().Lookup(3), "https://b"); // the later mention wins
    EXPECT_EQ(GetEndpointTable().Lookup(4), "");          // no default

    // MessageIDs are integers of the document, written back as such.
    NetworkDirectory::SpecificEndpoint specific;
    LoadXmlFromString("<SpecificEndpoint><FQDN>f</FQDN><MessageID>+07x</MessageID><MessageID>-2</MessageID>"
                      "</SpecificEndpoint>",
                      specific);
    // "+07x" loses its sign, its leading zero and its trailing letter and becomes 7, which is also
    // what is written back.
    EXPECT_EQ(specific.MessageID, (std::vector<std::int32_t>{7, -2}));
    std::string written;
    SaveXmlToString(specific, written);
    EXPECT_NE(written.find("<MessageID>7</MessageID><MessageID>-2</MessageID>"), std::string::npos) << written;

    std::string withoutFrequency = Directory("");
    // Cuts from the start of UpdateFrequency up to the next element, so the text stays well-formed
    // and lacks just that one required part.
    const std::size_t from = withoutFrequency.find("<UpdateFrequency>");
    withoutFrequency.erase(from, withoutFrequency.find("<RequiredTwinspot") - from);
    for (const std::string& bad : {std::string("not xml"), std::string("<NetworkDirectory/>"), withoutFrequency}) {
        // A new result for each text, so that a value left by one failure cannot be taken for the
        // work of another.
        DirectoryResult untouched;
        EXPECT_FALSE(ParseNetworkDirectory(bad, untouched, &Core())) << bad;
        EXPECT_EQ(untouched.Current, "");
    }
    EXPECT_EQ(GetEndpointTable().Lookup(2), "https://a"); // nothing stored by a failure
}

// Entries and default are swapped together, so a reader may meet either whole table. With the
// first, ID 1 gives "a" and ID 2 "a-default"; with the second, ID 1 gives "b-default" and ID 2
// "b". Another value, such as an empty string, would mean that a reader saw a table half replaced.
TEST(EndpointTableTest, ReadersSeeWholeTablesWhileItIsReplaced)
{
    EndpointTable table;
    table.Replace({{{1, "a"}}, "a-default"});
    std::atomic<bool> torn{false};
    {
        // The inner block ends by joining the readers through jthread's destructor, so torn is
        // checked after the last lookup.
        std::vector<std::jthread> readers;
        for (int r = 0; r < 3; ++r) {
            readers.emplace_back([&] {
                for (int i = 0; i < 5000; ++i) {
                    const std::string value = table.Lookup(i % 2 + 1);
                    if (value != "a" && value != "a-default" && value != "b" && value != "b-default")
                        torn = true;
                }
            });
        }
        for (int i = 0; i < 5000; ++i)
            table.Replace(i % 2 ? EndpointTable::Entries{{{1, "a"}}, "a-default"}
                                : EndpointTable::Entries{{{2, "b"}}, "b-default"});
    }
    EXPECT_FALSE(torn);
}

TEST(EndpointTableTest, LookupSetAndClear)
{
    EndpointTable table;
    EXPECT_EQ(table.Lookup(1), "");
    table.Replace({{{1, "one"}}, "default"});
    table.Set(2, "two");
    // Set overwrites an existing entry and leaves the other entries and the default as they are.
    table.Set(1, "uno");
    EXPECT_EQ(table.Lookup(1), "uno");
    EXPECT_EQ(table.Lookup(2), "two");
    EXPECT_EQ(table.Lookup(3), "default");
    table.Clear();
    // Clear drops the default too, or this lookup would give "default".
    EXPECT_EQ(table.Lookup(1), "");
}

} // namespace
} // namespace tulk::test
