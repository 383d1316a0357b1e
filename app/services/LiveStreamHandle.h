#pragma once

#include "core/live/RefCounted.h"

#include <utility>

// A transfer manager's sink or source as the network core holds it: the core
// keeps IRefCounted objects, the streams count their references themselves.
// The handle is the core's one reference on the stream. Made as
// RefCountImpl<LiveStreamHandle<...>>.
template <class Stream>
class LiveStreamHandle : public IRefCounted {
public:
    explicit LiveStreamHandle(RefPtr<Stream> stream) : m_stream(std::move(stream)) {}

    Stream& Get() const { return *m_stream; }

private:
    RefPtr<Stream> m_stream;
};
