/*
 * Checks how invitation files are read into the inbox, and which ones are refused. Invitations are
 * built as XML text, written to numbered files in a temporary folder and opened by path. The tests
 * then compare the reported outcome with the rows in the inbox table, so an invitation that is
 * stored but not reported, or the reverse, shows up. Whether an invitation is accepted also
 * depends on this client's own GUIDs, which the fixture registers before each test, and on the
 * blocked contacts.
 */
#include "core/settings/LiveOption.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "tests/support/TempHome.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/people/InviteFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace tulk::test;

namespace invite_files_test {

// The identity registered as this client's own in SetUp. The sender's GUIDs differ from both, so
// an ordinary invitation is not taken for one of ours.
const std::string kOwnClient(32, 'A');
const std::string kOwnMachine(32, 'B');
const std::string kSender(32, 'c'); // lower case: any letter case is a GUID
const std::string kSenderMachine(32, 'D');
const std::string kCoupon(32, 'E');
const std::string kServerCoupon(32, 'F');
const std::string kAlbum(32, '1');

// One invitation element; the sender's GUIDs and the coupon given.
std::string Invite(const std::string& client, const std::string& machine, const std::string& coupon,
                   const std::string& name = "Summer", const std::string& message = "Come and see",
                   const std::string& type = "0001")
{
    return "<EmailInvite version=\"2.0\"><InviteType>" + type + "</InviteType><InviteMessage>" + message
        + "</InviteMessage><Sender><ClientGUID>" + client + "</ClientGUID><MachineGUID>" + machine
        + "</MachineGUID><Username>bob</Username><Alias>Bob</Alias><ProfileName/></Sender>"
          "<InviteContentContainer><GUID>"
        + kAlbum + "</GUID><Name>" + name + "</Name><Type>0009</Type><Rating>0001</Rating></InviteContentContainer>"
        + "<ServerCoupon>" + kServerCoupon + "</ServerCoupon><ClientCoupon>" + coupon
        + "</ClientCoupon><WebPresenceURL>https://albums.example.test/a</WebPresenceURL>"
          "<DateTime>20260101 10:00:00</DateTime></EmailInvite>";
}

class InviteFilesTest : public InboxFixture {
protected:
    // Both GUIDs must be registered before a file is opened, because the sender in the file is
    // compared with them.
    void SetUp() override
    {
        InboxFixture::SetUp();
        Settings().RegisterString("ClientGUID", "Profile", kOwnClient, false);
        Settings().RegisterString("MachineGUID", "Application", kOwnMachine, false);
    }
    // The counter gives each text its own file, so a later one never overwrites an earlier one.
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is returned. Binary mode keeps the bytes as given.
    std::string Write(const std::string& text)
    {
        const std::string path = (m_folder.path() / ("invite" + std::to_string(++m_files) + ".zro")).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string WritePackage(const std::string& invites)
    {
        return Write("<?xml version=\"1.0\"?><VadroPackage>" + invites + "</VadroPackage>");
    }
    static int Items()
    {
        CT_InBox table;
        return Rows(table);
    }

    TempHome m_folder {false};
    int m_files = 0;
};

TEST_F(InviteFilesTest, EachInvitationOfAFileEntersTheInboxWithItsCoupons)
{
    // The two invitations differ in their coupon, by which each row is found again below. The
    // second has a name of 400 characters, longer than its column holds.
    const InviteFileOutcome outcome =
        OpenInviteFile(WritePackage(Invite(kSender, kSenderMachine, kCoupon)
                                    + Invite(kSender, kSenderMachine, std::string(32, '2'), std::string(400, 'n'))));
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ(outcome.added, 2);
    EXPECT_FALSE(outcome.ownInvite);
    ASSERT_EQ(Items(), 2);
    CT_InBox item;
    ASSERT_TRUE(ReadRow(item, item.SenderCouponGUID, kCoupon));
    EXPECT_EQ(item.TypeFlag.GetValue(), "0001");
    // The sender's GUID is kept in the lower case the file used.
    EXPECT_EQ(item.SenderClientGUID.GetValue(), kSender);
    EXPECT_EQ(item.ServerCoupon.GetValue(), kServerCoupon);
    EXPECT_EQ(item.SenderContentGUID.GetValue(), kAlbum);
    EXPECT_EQ(item.WebURLLink.GetValue(), "https://albums.example.test/a");
    CT_InBox longName;
    ASSERT_TRUE(ReadRow(longName, longName.SenderCouponGUID, std::string(32, '2')));
    // Compares with the length sent rather than the column's width, so the check does not depend
    // on the exact size.
    EXPECT_LT(longName.SenderContentName.GetValue().size(), 400u) << "cut to its column";
}

TEST_F(InviteFilesTest, TheOwnClientIsToldTheOwnMachineStaysSilent)
{
    // An invitation from the own client GUID is not added but is reported through ownInvite. One
    // that matches only the own machine GUID is dropped without that report.
    const InviteFileOutcome own = OpenInviteFile(WritePackage(Invite(kOwnClient, kSenderMachine, kCoupon)));
    EXPECT_TRUE(own.ownInvite);
    EXPECT_EQ(own.added, 0);
    const InviteFileOutcome machine = OpenInviteFile(WritePackage(Invite(kSender, kOwnMachine, kCoupon)));
    EXPECT_FALSE(machine.ownInvite);
    EXPECT_EQ(machine.added, 0);
    const std::string blocked(32, '7');
    // The block must be in place before the file is opened. The sender is otherwise acceptable, so
    // the block alone explains the refusal.
    ASSERT_EQ(DB_AddBlockedContact(blocked, "bob"), 1);
    EXPECT_EQ(OpenInviteFile(WritePackage(Invite(blocked, kSenderMachine, kCoupon))).added, 0);
    EXPECT_EQ(Items(), 0);
}

TEST_F(InviteFilesTest, HostileFilesAreRefused)
{
    // The file really exists, so the entity could be resolved; the refusal cannot come from a
    // missing target.
    const std::string secret = (m_folder.path() / "secret.txt").string();
    std::ofstream(secret) << "top secret";
    const std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE VadroPackage [<!ENTITY x SYSTEM \"file://" + secret
        + "\">]><VadroPackage>" + Invite(kSender, kSenderMachine, kCoupon, "Summer", "&x;") + "</VadroPackage>";
    // This entity expands to only ten letters, so it is refused for being declared, not for its
    // size.
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE VadroPackage [<!ENTITY a \"aaaaaaaaaa\">]>"
                               "<VadroPackage>" + Invite(kSender, kSenderMachine, kCoupon, "&a;") + "</VadroPackage>";
    // Apart from the text that is no XML, each case holds an otherwise complete invitation and
    // changes one thing. The overlong sender has 34 characters instead of 32, type 0011 is the one
    // the inbox uses for network messages, and the padding of spaces keeps the last document well
    // formed while the file exceeds the limit.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"an external entity", entity},
        {"an internal entity", laughs},
        {"a coupon that is no GUID", "<VadroPackage>" + Invite(kSender, kSenderMachine, "1' OR '1'='1") + "</VadroPackage>"},
        {"a sender that is no GUID", "<VadroPackage>" + Invite(kSender + "00", kSenderMachine, kCoupon) + "</VadroPackage>"},
        {"another kind of item", "<VadroPackage>" + Invite(kSender, kSenderMachine, kCoupon, "Summer", "News", "0011")
                                     + "</VadroPackage>"},
        {"another document", "<Action>" + Invite(kSender, kSenderMachine, kCoupon) + "</Action>"},
        {"no XML", "PK\x03\x04 not an invitation"},
        {"too large", "<VadroPackage>" + std::string(kMaxInviteFileBytes, ' ') + Invite(kSender, kSenderMachine, kCoupon) + "</VadroPackage>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenInviteFile(Write(c.text)).added, 0) << c.what;
    }
    // A path that cannot be opened is told apart by read being false.
    EXPECT_FALSE(OpenInviteFile((m_folder.path() / "missing.zro").string()).read);
    // Looks at the table once after all cases, which would also reveal a row that was stored
    // without being counted in added.
    EXPECT_EQ(Items(), 0);
}

TEST_F(InviteFilesTest, TheInstallationsInvitationNamesItsSender)
{
    // A separate set of options receives the sender, apart from the user's settings. The names
    // start empty, so the values checked below can only come from the file.
    CLiveOption global;
    global.RegisterString("InviteSenderUsername", "Global", "", false);
    global.RegisterString("InviteSenderAlias", "Global", "", false);
    // A package without an invitation is well formed but yields no sender, so the result is false.
    EXPECT_FALSE(ReadInitialInvite(WritePackage(""), global));
    ASSERT_TRUE(ReadInitialInvite(WritePackage(Invite(kSender, kSenderMachine, kCoupon)), global));
    std::string user;
    std::string alias;
    ASSERT_TRUE(global.GetStdString("InviteSenderUsername", user));
    ASSERT_TRUE(global.GetStdString("InviteSenderAlias", alias));
    // The user name and the alias differ in their first letter, so swapping the two fields would
    // fail here.
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(alias, "Bob");
    EXPECT_EQ(Items(), 0) << "only the sender is remembered";
}

} // namespace invite_files_test
