/*
 * Checks the account and sign-in payloads of the server protocol. A filled login is compared with
 * a stored XML fixture and read back, a hand-written reply shows how out-of-range numbers are
 * read, and a table lists the elements that must be reported when missing. Payloads sit in the
 * request or response of a message envelope and are fetched back by type with Get, which gives a
 * pointer to test before use.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/AccountMessages.h"
#include "tests/protocol/Fixture.h"
#include "tests/protocol/ServerMessageFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

TEST(ServerMessages, ClientLoginWritesEveryFieldInOrder)
{
    csm::ClientLogin* login = nullptr;
    auto msg = MessageWith(login);
    login->ClientGUID = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    login->MachineGUID = "8c2f4e6a1b3d5f7092e4c6a8b0d2f416";
    login->Version = "2.0.1.17";
    login->Username = "marta.r";
    // The ampersand and angle brackets have to be escaped in XML, so the later check on Password
    // covers escaping and unescaping.
    login->Password = "pa&ss<w>rd";
    login->InternalIPAddress = "127.0.0.1";
    login->InternalPort = 5270;
    login->ExternalPort = 5271;
    login->PublicKey = "MIGJAoGBAMx3vQ==";
    login->Speed = "0003";
    login->ISOLanguage = "de";
    login->ISOCountry = "AT";
    login->ProductCodeORGUID = "{5E2A9C1B-0D7F-4E3A-9B6C-2F1D8E4A7C30}";
    // ComponentStats is held by pointer, so it has to be created before values can be appended to
    // it.
    login->ComponentStats = std::make_unique<csm::ComponentStats>();
    csm::ComponentValue& os = Append(login->ComponentStats->Values);
    os.Field = "OSVersion";
    os.Value = "12.4";
    csm::ComponentValue& screen = Append(login->ComponentStats->Values);
    screen.Field = "ScreenSize";
    screen.Value = "1920x1080";

    const auto back = ExpectGolden(*msg, "ClientLogin.xml");
    ASSERT_TRUE(back->request);
    const csm::ClientLogin* read = back->request->Get<csm::ClientLogin>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Password, "pa&ss<w>rd");
    EXPECT_EQ(read->InternalPort, 5270);
    EXPECT_EQ(read->ExternalPort, 5271);
    // SubNetworkID was not set above. It is a required element, so it is still written, and it
    // reads back as an empty string.
    EXPECT_EQ(read->SubNetworkID, "");
    ASSERT_TRUE(read->ComponentStats);
    ASSERT_EQ(read->ComponentStats->Values.size(), 2u);
    EXPECT_EQ(read->ComponentStats->Values[1]->Value, "1920x1080");
    // The ID follows from the kind of request present: ClientLogin gives 2.
    int id = 0;
    EXPECT_TRUE(GetServerMessageID(*back, id));
    EXPECT_EQ(id, 2);
}

TEST(ServerMessages, SignInNumbersThatDoNotFitAreClamped)
{
    csm::message msg;
    // Both numbers lie outside 32 bits. -99999999999 becomes -2147483648; 4294967739 is 2^32 +
    // 443, so plain truncation would give a believable 443, but the result is 2147483647.
    LoadXmlFromString("<message><response><ClientLoginResponse><ClientGUID>c</ClientGUID>"
                      "<IsFirewalled>True</IsFirewalled><AdMaxRunningTime>-99999999999</AdMaxRunningTime>"
                      "<HomeProxyNodeID/><HomeProxyHostname/><HomeProxyPort>4294967739</HomeProxyPort>"
                      "</ClientLoginResponse></response></message>",
                      msg);
    const csm::ClientLoginResponse* login = msg.response->Get<csm::ClientLoginResponse>();
    ASSERT_NE(login, nullptr);
    // The text says "True" with a capital letter, which does not count as true.
    EXPECT_FALSE(login->IsFirewalled);
    EXPECT_EQ(login->AdMaxRunningTime, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(login->HomeProxyPort, std::numeric_limits<std::int32_t>::max());
    EXPECT_TRUE(login->Actions.empty());

}

TEST(ServerMessages, AccountKindsNameTheirMissingRequiredElements)
{
    // An empty list means that the kind has no required elements of its own, as with the two
    // logoff kinds.
    ExpectRequiredElementsNamed({
        {"CreateAccount", [] { return Make<csm::CreateAccount>(); }, {"Username", "Password", "Email", "Alias"}},
        {"CreateAccount/EmailOptIn", [] { return Make<csm::CreateAccount>([](auto& p) {
             // A default CreateAccount has no EmailOptIn, so this entry creates one to reach the
             // required Email inside it.
             p.EmailOptIn = std::make_unique<csm::EmailOptIn>();
             p.EmailOptIn->OptInCodes = {"Updates"};
         }); }, {"Email"}},
        {"CreateAccountResponse", [] { return Make<csm::CreateAccountResponse>(); }, {}},
        {"ValidateAccount", [] { return Make<csm::ValidateAccount>(); }, {"Username", "Password"}},
        {"ValidateAccountResponse", [] { return Make<csm::ValidateAccountResponse>(); }, {"ClientGUID"}},
        {"ClientLogin", [] { return Make<csm::ClientLogin>(); }, {"MachineGUID", "Version", "Username", "Password", "InternalIPAddress", "InternalPort", "ExternalPort", "PublicKey", "Speed", "ISOLanguage", "ISOCountry", "SubNetworkID", "ProductCodeORGUID"}},
        {"ClientLogin/ComponentValue", [] { return Make<csm::ClientLogin>([](auto& p) {
             // One blank ComponentValue is enough to have Field and Value checked.
             p.ComponentStats = std::make_unique<csm::ComponentStats>();
             Append(p.ComponentStats->Values);
         }); }, {"Field", "Value"}},
        {"ClientLoginResponse", [] { return Make<csm::ClientLoginResponse>(); }, {"ClientGUID", "IsFirewalled", "AdMaxRunningTime", "HomeProxyNodeID", "HomeProxyHostname", "HomeProxyPort"}},
        {"ClientLoginResponse/Action", [] { return Make<csm::ClientLoginResponse>([](auto& p) {
             Append(p.Actions);
         }); }, {"ID", "ActionType", "Length"}},
        {"ClientLogoff", [] { return Make<csm::ClientLogoff>(); }, {}},
        {"ClientLogoffResponse", [] { return Make<csm::ClientLogoffResponse>(); }, {}},
    });
}
