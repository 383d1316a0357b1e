#pragma once

#include "protocol/XmlBinding.h"

#include <cstdint>
#include <memory>
#include <string_view>

// What a viewer asks of the graph that serves its stream, sent back along the
// stream as the text of an upstream message. One message performs one
// command: Stop before Run, Run before Seek.
namespace remote_control {

class Run : public BoundDocument<Run> {
public:
    static constexpr std::string_view kElement = "Run";
};

class Stop : public BoundDocument<Stop> {
public:
    static constexpr std::string_view kElement = "Stop";
};

// Positions in the sending graph's time format, with DirectShow positioning
// flags; all four are required.
class Seek : public BoundDocument<Seek> {
public:
    static constexpr std::string_view kElement = "Seek";

    std::int64_t CurrentPosition = 0;
    std::int64_t CurrentPositionFlags = 0;
    std::int64_t StopPosition = 0;
    std::int64_t StopPositionFlags = 0;

    template <class B>
    void Bind(B& b)
    {
        b.Field("CurrentPosition", CurrentPosition);
        b.Field("CurrentPositionFlags", CurrentPositionFlags);
        b.Field("StopPosition", StopPosition);
        b.Field("StopPositionFlags", StopPositionFlags);
    }
};

class StreamControlMessage : public BoundDocument<StreamControlMessage> {
public:
    static constexpr std::string_view kElement = "StreamControlMessage";

    std::unique_ptr<remote_control::Run> Run;
    std::unique_ptr<remote_control::Stop> Stop;
    std::unique_ptr<remote_control::Seek> Seek;

    template <class B>
    void Bind(B& b)
    {
        b.Field("Run", Run);
        b.Field("Stop", Stop);
        b.Field("Seek", Seek);
    }
};

} // namespace remote_control

extern template class BoundDocument<remote_control::Run>;
extern template class BoundDocument<remote_control::Stop>;
extern template class BoundDocument<remote_control::Seek>;
extern template class BoundDocument<remote_control::StreamControlMessage>;
