/*
 * Checks how invitation packages are read from a file or a string and written back as text.
 * Reading keeps the invitations in file order and fails as a whole if one lacks a required item.
 * Writing starts from an object built in memory and compares the complete element text.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/InvitationPackage.h"
#include "tests/protocol/Fixture.h"
#include "tests/support/BuildPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(InvitationPackage, ReadsInvitationsInOrderFromFile)
{
    Misc::VadroPackage package;
    LoadXmlFromFile(std::string(tulk::test::BuildPath("PROTOCOL_FIXTURES")) + "/Package.zro", package);
    // The entries are indexed below, so a wrong count has to stop the test.
    ASSERT_EQ(package.EmailInvites.size(), 2u);
    const Misc::EmailInvite& first = *package.EmailInvites[0];
    EXPECT_EQ(first.version, "2.0");
    EXPECT_EQ(first.InviteMessage, "Look at these, caf\xC3\xA9!");
    ASSERT_TRUE(first.Sender);
    EXPECT_EQ(first.Sender->Username, "ann"); // the first of two
    ASSERT_TRUE(first.InviteContentContainer);
    EXPECT_EQ(first.InviteContentContainer->Name, "Summer");
    EXPECT_EQ(first.DateTime, "20260101 10:00:00");
    const Misc::EmailInvite& second = *package.EmailInvites[1];
    // Sender and content are optional: their absence leaves null pointers and raises no error.
    EXPECT_FALSE(second.Sender);
    EXPECT_FALSE(second.InviteContentContainer);
    EXPECT_EQ(second.InviteType, "0002");
}

TEST(InvitationPackage, OneIncompleteInvitationSpoilsThePackage)
{
    std::string text = ReadFixture("Package.zro");
    const std::string lastDate = "<DateTime>20260102 11:00:00</DateTime>";
    // Removes the date of the later invitation, leaving the earlier one complete. If the text were
    // not found, erase would throw at npos and fail the test.
    text.erase(text.find(lastDate), lastDate.size());
    Misc::VadroPackage package;
    EXPECT_THROW(LoadXmlFromString(text, package), XMLBindingException);

    Misc::VadroPackage noVersion;
    try {
        LoadXmlFromString("<VadroPackage><EmailInvite><InviteType/></EmailInvite></VadroPackage>", noVersion);
        FAIL() << "no exception";
    } catch (const XMLBindingException& e) {
        // InviteMessage and others are missing too, but the attribute is the one reported.
        EXPECT_EQ(std::string(e.what()), "Document does not contain required attribute: version");
    }
}

TEST(InvitationPackage, WritesVersionIntoTheStartTag)
{
    Misc::VadroPackage package;
    // The list owns its items through pointers, so this reference remains good while the list
    // grows.
    Misc::EmailInvite& invite = Append(package.EmailInvites);
    invite.version = "2.0";
    invite.InviteType = "0001";
    invite.Sender = std::make_unique<Misc::Sender>();
    invite.Sender->Username = "ann";
    EXPECT_EQ(SaveElement(package), "<VadroPackage><EmailInvite version=\"2.0\"><InviteType>0001</InviteType>"
                                    "<InviteMessage></InviteMessage><Sender><ClientGUID></ClientGUID>"
                                    "<MachineGUID></MachineGUID><Username>ann</Username><Alias></Alias>"
                                    "<ProfileName></ProfileName></Sender><ServerCoupon></ServerCoupon>"
                                    "<ClientCoupon></ClientCoupon><WebPresenceURL></WebPresenceURL><DateTime></DateTime>"
                                    "</EmailInvite></VadroPackage>");
    EXPECT_EQ(SaveElement(Misc::VadroPackage()), "<VadroPackage/>");
}

// The "version" attribute has a test of its own.
TEST(RequiredFields, InvitationPackageItemsAreNamedWhenMissing)
{
    // Optional parts are included here because their own items become required once they are
    // present. Tags are searched with their opening bracket, so removing Type cannot hit
    // InviteType, nor GUID hit ClientGUID.
    ExpectRequiredItemsNamed({
        {"EmailInvite", ReadAs<Misc::VadroPackage>,
         std::string("<VadroPackage><EmailInvite version=\"2.0\">") + kRequiredSender + kRequiredInviteContent
             + "<InviteType/><InviteMessage/><ServerCoupon/><ClientCoupon/><WebPresenceURL/><DateTime/>"
               "</EmailInvite></VadroPackage>",
         {"ClientGUID", "MachineGUID", "Username", "Alias", "ProfileName", "GUID", "Name", "Type", "Rating",
          "InviteType", "InviteMessage", "ServerCoupon", "ClientCoupon", "WebPresenceURL", "DateTime"}},
    });
}
