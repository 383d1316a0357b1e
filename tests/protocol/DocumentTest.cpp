/*
 * Checks that stream descriptors and invitation packages keep their XML form in both directions.
 * Objects are built in memory, written to text and compared with literal strings or golden files,
 * then the text is read back and inspected or written again. Optional parts are held by pointer,
 * so a null pointer stands for an element that is absent. The fixture helpers do the saving, the
 * golden comparison and the check for a named missing element.
 */
#include "core/XmlDocument.h"
#include "protocol/InvitationPackage.h"
#include "protocol/StreamDescriptor.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

TEST(StreamDescriptor, WritesMediaBeforeImageAndReadsBoth)
{
    ccm::StreamDescriptor d;
    // With both pointers null no child is written, and the element collapses to a single empty
    // tag.
    EXPECT_EQ(SaveElement(d), "<StreamDescriptor/>");

    // The image is filled in before the media stream, yet the text expected below has MediaStream
    // first, so the order cannot come from the order of assignment.
    d.ImageTransfer = std::make_unique<ccm::ImageTransfer>();
    d.ImageTransfer->FileGUID = "F";
    // More than 32 bits can hold: cut to 32 bits, 6000000000 would come out as 1705032704.
    d.ImageTransfer->Size = 6000000000LL;
    d.ImageTransfer->ResX = 640;
    d.ImageTransfer->ResY = 480;
    d.ImageTransfer->SignatureType = "0001";
    d.ImageTransfer->Status = "0000";
    d.MediaStream = std::make_unique<ccm::MediaStream>();
    d.MediaStream->FileGUID = "M";
    d.MediaStream->Token = "T";
    const std::string xml = SaveElement(d);
    // Members left unset are still written: strings as an empty start and end tag pair, AvgBitrate
    // as 0.
    EXPECT_EQ(xml, "<StreamDescriptor><MediaStream><FileGUID>M</FileGUID><AvgBitrate>0</AvgBitrate><Token>T</Token>"
                   "</MediaStream><ImageTransfer><FileGUID>F</FileGUID><Size>6000000000</Size><ResX>640</ResX>"
                   "<ResY>480</ResY><Signature></Signature><SignatureType>0001</SignatureType><Status>0000</Status>"
                   "<Token></Token><TransformationGUID></TransformationGUID></ImageTransfer></StreamDescriptor>");

    ccm::StreamDescriptor back;
    LoadXmlFromString(xml, back);
    ASSERT_TRUE(back.MediaStream && back.ImageTransfer);
    EXPECT_EQ(back.ImageTransfer->Size, 6000000000LL);
    EXPECT_EQ(back.MediaStream->Token, "T");
    // Writing the copy again compares all fields at once, including those not looked at one by one
    // above.
    EXPECT_EQ(SaveElement(back), xml);

    ccm::StreamDescriptor empty;
    LoadXmlFromString("<StreamDescriptor/>", empty);
    EXPECT_FALSE(empty.MediaStream || empty.ImageTransfer);
}

TEST(StreamDescriptor, EachFormMatchesGoldenBytes)
{
    // ExpectGolden compares the bytes both ways and hands back the object read from the file, so
    // each form below can also be checked for which pointer is set.
    const auto empty = ExpectGolden(ccm::StreamDescriptor(), "StreamDescriptorEmpty.xml");
    EXPECT_FALSE(empty->MediaStream || empty->ImageTransfer);

    ccm::StreamDescriptor media;
    media.MediaStream = std::make_unique<ccm::MediaStream>();
    media.MediaStream->FileGUID = "F0000000000000000000000000000001";
    media.MediaStream->Token = "5EEDC0DE00000000000000000000000A";
    const auto mediaBack = ExpectGolden(media, "StreamDescriptorMedia.xml");
    // Must be an ASSERT, because the Token check below dereferences this pointer.
    ASSERT_TRUE(mediaBack->MediaStream);
    EXPECT_FALSE(mediaBack->ImageTransfer);
    EXPECT_EQ(mediaBack->MediaStream->Token, "5EEDC0DE00000000000000000000000A");

    ccm::StreamDescriptor image;
    image.ImageTransfer = std::make_unique<ccm::ImageTransfer>();
    ccm::ImageTransfer& transfer = *image.ImageTransfer;
    transfer.FileGUID = "F0000000000000000000000000000002";
    // This is 5 * 2^30; a 32-bit size would keep just 1073741824 of it.
    transfer.Size = 5368709120LL;
    transfer.ResX = 800;
    transfer.ResY = 600;
    transfer.Signature = "c2lnbmF0dXJl";
    transfer.SignatureType = "0001";
    transfer.Status = "0000";
    transfer.Token = "T2";
    transfer.TransformationGUID = "70000000000000000000000000000007";
    const auto imageBack = ExpectGolden(image, "StreamDescriptorImage.xml");
    ASSERT_TRUE(imageBack->ImageTransfer);
    EXPECT_FALSE(imageBack->MediaStream);
    EXPECT_EQ(imageBack->ImageTransfer->Size, 5368709120LL);
}

TEST(StreamDescriptor, ImageTransferNeedsEveryField)
{
    // Empty elements such as Size count as present, so the error has to name the one element left
    // out, TransformationGUID.
    ExpectMissingNode(ReadAs<ccm::StreamDescriptor>,
                      "<StreamDescriptor><ImageTransfer><FileGUID/><Size/><ResX/><ResY/><Signature/>"
                      "<SignatureType/><Status/><Token/></ImageTransfer></StreamDescriptor>",
                      "TransformationGUID");
}

TEST(InvitationPackage, ReadsInvitationsInOrderFromFile)
{
    Misc::VadroPackage package;
    LoadXmlFromFile(std::string(TULK_PROTOCOL_FIXTURES) + "/Package.zro", package);
    // Stops the test here if the count is off, since both entries are indexed below.
    ASSERT_EQ(package.EmailInvites.size(), 2u);
    const Misc::EmailInvite& first = *package.EmailInvites[0];
    EXPECT_EQ(first.version, "2.0");
    // The two escaped bytes are the UTF-8 form of an accented e. The exclamation mark is not a hex
    // digit, so it ends the second escape.
    EXPECT_EQ(first.InviteMessage, "Look at these, caf\xC3\xA9!");
    ASSERT_TRUE(first.Sender);
    EXPECT_EQ(first.Sender->Username, "ann"); // the first of two
    ASSERT_TRUE(first.InviteContentContainer);
    EXPECT_EQ(first.InviteContentContainer->Name, "Summer");
    EXPECT_EQ(first.DateTime, "20260101 10:00:00");
    const Misc::EmailInvite& second = *package.EmailInvites[1];
    // An invitation without a sender or content still reads; those pointers simply stay null.
    EXPECT_FALSE(second.Sender);
    EXPECT_FALSE(second.InviteContentContainer);
    EXPECT_EQ(second.InviteType, "0002");
}

TEST(InvitationPackage, OneIncompleteInvitationSpoilsThePackage)
{
    std::string text = ReadFixture("Package.zro");
    const std::string lastDate = "<DateTime>20260102 11:00:00</DateTime>";
    // Should the fixture lose this date, find returns npos and erase throws std::out_of_range, so
    // the test cannot pass on unchanged text.
    text.erase(text.find(lastDate), lastDate.size());
    Misc::VadroPackage package;
    EXPECT_THROW(LoadXmlFromString(text, package), XMLBindingException);

    // This invitation also lacks elements such as InviteMessage, yet the expected error is the one
    // about the attribute, which is therefore reported first.
    Misc::VadroPackage noVersion;
    try {
        LoadXmlFromString("<VadroPackage><EmailInvite><InviteType/></EmailInvite></VadroPackage>", noVersion);
        FAIL() << "no exception";
    } catch (const XMLBindingException& e) {
        EXPECT_EQ(e.GetMessage(), "Document does not contain required attribute: version");
    }
}

TEST(InvitationPackage, WritesVersionIntoTheStartTag)
{
    Misc::VadroPackage package;
    Misc::EmailInvite& invite = Append(package.EmailInvites);
    invite.version = "2.0";
    invite.InviteType = "0001";
    invite.Sender = std::make_unique<Misc::Sender>();
    invite.Sender->Username = "ann";
    // The unset InviteContentContainer is left out altogether, while unset strings such as
    // ServerCoupon appear as empty pairs.
    EXPECT_EQ(SaveElement(package), "<VadroPackage><EmailInvite version=\"2.0\"><InviteType>0001</InviteType>"
                                    "<InviteMessage></InviteMessage><Sender><ClientGUID></ClientGUID>"
                                    "<MachineGUID></MachineGUID><Username>ann</Username><Alias></Alias>"
                                    "<ProfileName></ProfileName></Sender><ServerCoupon></ServerCoupon>"
                                    "<ClientCoupon></ClientCoupon><WebPresenceURL></WebPresenceURL><DateTime></DateTime>"
                                    "</EmailInvite></VadroPackage>");
    EXPECT_EQ(SaveElement(Misc::VadroPackage()), "<VadroPackage/>");
}
