/*
 * Checks how a stream control message and its four optional children turn into XML and back. The
 * first two tests build a message in memory, save it with SaveElement, compare the exact string,
 * then load that string into a fresh object. The last test feeds in hand-written XML to pin down
 * which elements reading insists on and what it lets pass. A null child pointer is what marks a
 * child as absent, so the pointers are asserted before the fields behind them are used.
 */
#include "core/xml/XmlDocument.h"
#include "protocol/StreamControlMessage.h"
#include "tests/protocol/Fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using peer_stream::OpenStream;
using peer_stream::CloseStream;
using peer_stream::RemoteCloseStream;
using peer_stream::SendUpstreamMessage;
using peer_stream::StreamControlMessage;

TEST(StreamControlMessage, CloseWithoutDataIsMinusOneAndNoDescriptor)
{
    StreamControlMessage message;
    // A new CloseStream starts with LastSequenceNumber at -1. The number is written even when it
    // was never set, because reading rejects a CloseStream without it. Descriptor is optional and
    // leaves no element behind when unset.
    message.CloseStream = std::make_unique<CloseStream>();
    const std::string xml = SaveElement(message);
    EXPECT_EQ(xml, "<StreamControlMessage><CloseStream><LastSequenceNumber>-1</LastSequenceNumber></CloseStream>"
                   "</StreamControlMessage>");

    StreamControlMessage back;
    LoadXmlFromString(xml, back);
    ASSERT_TRUE(back.CloseStream);
    EXPECT_EQ(back.CloseStream->LastSequenceNumber, -1);
    EXPECT_FALSE(back.CloseStream->Descriptor);
    EXPECT_FALSE(back.OpenStream || back.RemoteCloseStream || back.SendUpstreamMessage);
}

TEST(StreamControlMessage, ChildrenWriteInFixedOrderAndReadBack)
{
    StreamControlMessage message;
    // The children are set in exactly the reverse of the expected output order, so writing them in
    // order of assignment would fail here.
    message.SendUpstreamMessage = std::make_unique<SendUpstreamMessage>();
    message.SendUpstreamMessage->SequenceNumber = 3;
    message.SendUpstreamMessage->MessageBody = "seek 10";
    message.RemoteCloseStream = std::make_unique<RemoteCloseStream>();
    message.CloseStream = std::make_unique<CloseStream>();
    message.CloseStream->LastSequenceNumber = 41;
    message.CloseStream->Descriptor = "Complete";
    message.OpenStream = std::make_unique<OpenStream>();
    // The descriptor is itself XML but travels as the text of one element. Its angle brackets,
    // quotes and ampersand must be escaped on saving and restored on loading, or its tags would be
    // read as children of Descriptor.
    message.OpenStream->Descriptor = "<StreamDescriptor><ImageTransfer a=\"1\">&x</ImageTransfer></StreamDescriptor>";
    const std::string xml = SaveElement(message);
    EXPECT_EQ(xml, "<StreamControlMessage><OpenStream><Descriptor>&lt;StreamDescriptor&gt;&lt;ImageTransfer "
                   "a=&quot;1&quot;&gt;&amp;x&lt;/ImageTransfer&gt;&lt;/StreamDescriptor&gt;</Descriptor></OpenStream>"
                   "<CloseStream><LastSequenceNumber>41</LastSequenceNumber><Descriptor>Complete</Descriptor>"
                   "</CloseStream><RemoteCloseStream/><SendUpstreamMessage><SequenceNumber>3</SequenceNumber>"
                   "<MessageBody>seek 10</MessageBody></SendUpstreamMessage></StreamControlMessage>");

    StreamControlMessage back;
    LoadXmlFromString(xml, back);
    ASSERT_TRUE(back.OpenStream && back.CloseStream && back.RemoteCloseStream && back.SendUpstreamMessage);
    EXPECT_EQ(back.OpenStream->Descriptor, message.OpenStream->Descriptor);
    EXPECT_EQ(back.CloseStream->Descriptor, "Complete");
    // RemoteCloseStream was saved as a bare element with no content, and that alone is enough to
    // make the pointer non-null on reading.
    EXPECT_FALSE(back.RemoteCloseStream->Descriptor);
    EXPECT_EQ(back.SendUpstreamMessage->SequenceNumber, 3);
    EXPECT_EQ(SaveElement(back), xml);
}

TEST(StreamControlMessage, ReadingNeedsTheRequiredFieldsOnly)
{
    ExpectMissingNode(&ReadAs<StreamControlMessage>, "<StreamControlMessage><OpenStream/></StreamControlMessage>",
                      "Descriptor");
    // The same field name follows different rules by parent: OpenStream must have a Descriptor,
    // while CloseStream may omit it but must carry LastSequenceNumber.
    ExpectMissingNode(&ReadAs<StreamControlMessage>,
                      "<StreamControlMessage><CloseStream><Descriptor>x</Descriptor></CloseStream>"
                      "</StreamControlMessage>",
                      "LastSequenceNumber");
    ExpectMissingNode(&ReadAs<StreamControlMessage>,
                      "<StreamControlMessage><SendUpstreamMessage><SequenceNumber>1</SequenceNumber>"
                      "</SendUpstreamMessage></StreamControlMessage>",
                      "MessageBody");

    // An unknown child is skipped without an error, and since none of the four children is
    // required the message simply stays empty.
    StreamControlMessage empty;
    LoadXmlFromString("<StreamControlMessage><Other/></StreamControlMessage>", empty);
    EXPECT_FALSE(empty.OpenStream || empty.CloseStream || empty.RemoteCloseStream || empty.SendUpstreamMessage);

    // Numbers read as the C library reads them: a text that is none is 0.
    StreamControlMessage odd;
    // MessageBody is present but empty, which satisfies the required check; leaving it out would
    // make the load fail as in the case above.
    LoadXmlFromString("<StreamControlMessage><SendUpstreamMessage><SequenceNumber>x7</SequenceNumber>"
                      "<MessageBody/></SendUpstreamMessage></StreamControlMessage>",
                      odd);
    ASSERT_TRUE(odd.SendUpstreamMessage);
    EXPECT_EQ(odd.SendUpstreamMessage->SequenceNumber, 0);
}
