#pragma once

#include "core/live/RefCounted.h"
#include "netcore/streams/IPeerStreamSink.h"

#include <cstdint>
#include <string>

class IncomingPeerStream;

// Pumps a picture stream's bytes into the application's download sink as
// they arrive, and closes the sink once the stream ends: successful only
// when the sender closed with "Complete" (or no word) and exactly the
// announced size arrived. Runs on the thread that delivers stream data, with
// the core lock held. Made as RefCountImpl<PictureReceiver>.
class PictureReceiver : public IPeerStreamSink {
public:
    static constexpr int kReadSize = 8192;

    PictureReceiver(RefPtr<IRefCounted> sink, IncomingPeerStream* stream, std::int64_t size);

    void OnStreamEvent() override;
    void OnStreamText(const std::string* text) override;

private:
    void Finish(bool success);

    RefPtr<IRefCounted> m_sink;
    RefPtr<IncomingPeerStream> m_stream;
    std::int64_t m_size;
    std::int64_t m_received = 0;
    bool m_finished = false;
};
