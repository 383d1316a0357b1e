#pragma once

#include "protocol/XmlBinding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace peer_stream {

// The control of a peer stream, carried as the body of "StreamCtl" packets;
// never compressed or signed. A document normally holds exactly one child.

// The sending end opens the stream; Descriptor is the XML text of a
// ccm::StreamDescriptor.
class OpenStream : public BoundDocument<OpenStream> {
public:
    static constexpr std::string_view kElement = "OpenStream";

    std::string Descriptor;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Descriptor", Descriptor);
    }
};

// The sending end closes: the "StreamSeqNum" of its last data packet (-1
// when it sent none) and an optional closing word ("Complete", "Canceled").
class CloseStream : public BoundDocument<CloseStream> {
public:
    static constexpr std::string_view kElement = "CloseStream";

    std::int32_t LastSequenceNumber = -1;
    std::optional<std::string> Descriptor;

    template <class B>
    void Bind(B& b)
    {
        b.Field("LastSequenceNumber", LastSequenceNumber);
        b.Field("Descriptor", Descriptor);
    }
};

// The receiving end closes or declines the stream.
class RemoteCloseStream : public BoundDocument<RemoteCloseStream> {
public:
    static constexpr std::string_view kElement = "RemoteCloseStream";

    std::optional<std::string> Descriptor;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Descriptor", Descriptor);
    }
};

// A short text from the receiving end back to the sender, numbered from 0
// per stream.
class SendUpstreamMessage : public BoundDocument<SendUpstreamMessage> {
public:
    static constexpr std::string_view kElement = "SendUpstreamMessage";

    std::int32_t SequenceNumber = 0;
    std::string MessageBody;

    template <class B>
    void Bind(B& b)
    {
        b.Field("SequenceNumber", SequenceNumber);
        b.Field("MessageBody", MessageBody);
    }
};

class StreamControlMessage : public BoundDocument<StreamControlMessage> {
public:
    static constexpr std::string_view kElement = "StreamControlMessage";

    std::unique_ptr<peer_stream::OpenStream> OpenStream;
    std::unique_ptr<peer_stream::CloseStream> CloseStream;
    std::unique_ptr<peer_stream::RemoteCloseStream> RemoteCloseStream;
    std::unique_ptr<peer_stream::SendUpstreamMessage> SendUpstreamMessage;

    template <class B>
    void Bind(B& b)
    {
        b.Field("OpenStream", OpenStream);
        b.Field("CloseStream", CloseStream);
        b.Field("RemoteCloseStream", RemoteCloseStream);
        b.Field("SendUpstreamMessage", SendUpstreamMessage);
    }
};

} // namespace peer_stream

// The reading and writing of these documents are compiled once, in StreamControlMessage.cpp.
extern template class BoundDocument<peer_stream::OpenStream>;
extern template class BoundDocument<peer_stream::CloseStream>;
extern template class BoundDocument<peer_stream::RemoteCloseStream>;
extern template class BoundDocument<peer_stream::SendUpstreamMessage>;
extern template class BoundDocument<peer_stream::StreamControlMessage>;
