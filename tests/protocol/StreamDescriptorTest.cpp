/*
 * Pins the XML form of a stream descriptor, which can hold a media stream, an image transfer, both
 * or neither. One test compares against strings in the code, another goes through ExpectGolden
 * with a named XML file for each form, and both then inspect the object read back. The remaining
 * two work on hand-written documents and check that a missing required element is reported by its
 * name. Because reading demands those elements, saving writes them even when they were never set.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/StreamDescriptor.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(StreamDescriptor, WritesMediaBeforeImageAndReadsBoth)
{
    ccm::StreamDescriptor d;
    EXPECT_EQ(SaveElement(d), "<StreamDescriptor/>");

    // ImageTransfer is filled first and MediaStream second, yet MediaStream must come out first:
    // the order is fixed by the type and not by the caller.
    d.ImageTransfer = std::make_unique<ccm::ImageTransfer>();
    d.ImageTransfer->FileGUID = "F";
    // 6000000000 is above 4294967295, the largest unsigned 32-bit value, so the size survives the
    // round trip only if it is kept and parsed in 64 bits.
    d.ImageTransfer->Size = 6000000000LL;
    d.ImageTransfer->ResX = 640;
    d.ImageTransfer->ResY = 480;
    d.ImageTransfer->SignatureType = "0001";
    d.ImageTransfer->Status = "0000";
    d.MediaStream = std::make_unique<ccm::MediaStream>();
    d.MediaStream->FileGUID = "M";
    d.MediaStream->Token = "T";
    const std::string xml = SaveElement(d);
    // Fields left alone above still appear: AvgBitrate as 0, and Signature, Token and
    // TransformationGUID as empty elements. Dropping them would produce a document that the reader
    // refuses.
    EXPECT_EQ(xml, "<StreamDescriptor><MediaStream><FileGUID>M</FileGUID><AvgBitrate>0</AvgBitrate><Token>T</Token>"
                   "</MediaStream><ImageTransfer><FileGUID>F</FileGUID><Size>6000000000</Size><ResX>640</ResX>"
                   "<ResY>480</ResY><Signature></Signature><SignatureType>0001</SignatureType><Status>0000</Status>"
                   "<Token></Token><TransformationGUID></TransformationGUID></ImageTransfer></StreamDescriptor>");

    ccm::StreamDescriptor back;
    LoadXmlFromString(xml, back);
    ASSERT_TRUE(back.MediaStream && back.ImageTransfer);
    EXPECT_EQ(back.ImageTransfer->Size, 6000000000LL);
    EXPECT_EQ(back.MediaStream->Token, "T");
    EXPECT_EQ(SaveElement(back), xml);

    ccm::StreamDescriptor empty;
    LoadXmlFromString("<StreamDescriptor/>", empty);
    EXPECT_FALSE(empty.MediaStream || empty.ImageTransfer);
}

TEST(StreamDescriptor, EachFormMatchesGoldenBytes)
{
    // The result of ExpectGolden is used as the descriptor read back, so the checks after each
    // call look at parsed data and not at the object that was saved.
    const auto empty = ExpectGolden(ccm::StreamDescriptor(), "StreamDescriptorEmpty.xml");
    EXPECT_FALSE(empty->MediaStream || empty->ImageTransfer);

    ccm::StreamDescriptor media;
    media.MediaStream = std::make_unique<ccm::MediaStream>();
    media.MediaStream->FileGUID = "F0000000000000000000000000000001";
    media.MediaStream->Token = "5EEDC0DE00000000000000000000000A";
    const auto mediaBack = ExpectGolden(media, "StreamDescriptorMedia.xml");
    ASSERT_TRUE(mediaBack->MediaStream);
    EXPECT_FALSE(mediaBack->ImageTransfer);
    EXPECT_EQ(mediaBack->MediaStream->Token, "5EEDC0DE00000000000000000000000A");

    ccm::StreamDescriptor image;
    image.ImageTransfer = std::make_unique<ccm::ImageTransfer>();
    ccm::ImageTransfer& transfer = *image.ImageTransfer;
    transfer.FileGUID = "F0000000000000000000000000000002";
    // This is 5 * 2^30, again too big for 32 bits; cut down to 32 bits it would become 1073741824.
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
    // Eight of the nine elements are present, all of them empty, so the only thing left to
    // complain about is TransformationGUID. An empty element counts as present, even for a number
    // such as Size.
    ExpectMissingNode(ReadAs<ccm::StreamDescriptor>,
                      "<StreamDescriptor><ImageTransfer><FileGUID/><Size/><ResX/><ResY/><Signature/>"
                      "<SignatureType/><Status/><Token/></ImageTransfer></StreamDescriptor>",
                      "TransformationGUID");
}

TEST(RequiredFields, StreamDescriptorItemsAreNamedWhenMissing)
{
    // Each row gives a label, a reader, a document with all the required elements, and the names
    // of those elements. A new required field has to be added to both the document and the list.
    ExpectRequiredItemsNamed({
        {"MediaStream", ReadAs<ccm::StreamDescriptor>,
         "<StreamDescriptor><MediaStream><FileGUID/><AvgBitrate/><Token/></MediaStream></StreamDescriptor>",
         {"FileGUID", "AvgBitrate", "Token"}},
        {"ImageTransfer", ReadAs<ccm::StreamDescriptor>,
         "<StreamDescriptor><ImageTransfer><FileGUID/><Size/><ResX/><ResY/><Signature/><SignatureType/><Status/>"
         "<Token/><TransformationGUID/></ImageTransfer></StreamDescriptor>",
         {"FileGUID", "Size", "ResX", "ResY", "Signature", "SignatureType", "Status", "Token", "TransformationGUID"}},
    });
}
