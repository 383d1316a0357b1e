#include "netcore/streams/PictureReceiver.h"

#include "netcore/streams/IPeerStreamHost.h"
#include "netcore/shared/IVadroNetEventHandler.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/PeerStreamManager.h"
#include "protocol/VNCResult.h"

#include <array>
#include <utility>

PictureReceiver::PictureReceiver(RefPtr<IRefCounted> sink, IncomingPeerStream* stream, std::int64_t size)
    : m_sink(std::move(sink)), m_stream(stream), m_size(size)
{
}

void PictureReceiver::OnStreamEvent()
{
    if (m_finished)
        return;
    IVadroNetEventHandler* const handler = m_stream->Manager().GetHost().GetEventHandler();
    std::array<char, kReadSize> buffer;
    for (;;) {
        int available = 0;
        if (const int result = m_stream->GetAvailable(available); result != VNC_OK) {
            std::string word;
            // A stream closed from this end has no word either: only the
            // announced size tells a whole picture from a cut one.
            const bool success = result == VNC_Closed && m_stream->GetCloseDescriptor(word) == VNC_OK &&
                                 (word.empty() || word == NetCoreField::Complete) && m_received == m_size;
            Finish(success);
            return;
        }
        if (available == 0)
            return;
        int count = 0;
        if (m_stream->Read(buffer.data(), kReadSize, count) != VNC_OK || !handler ||
            handler->WriteDownloadData(m_sink.get(), buffer.data(), count) != VNC_OK) {
            Finish(false);
            return;
        }
        m_received += count;
        if (m_received > m_size) {
            Finish(false);
            return;
        }
    }
}

void PictureReceiver::OnStreamText(const std::string*)
{
    // The picture's bytes and the stream's end are all it reads; the close word comes with the end.
}

void PictureReceiver::Finish(bool success)
{
    const RefPtr<PictureReceiver> self(this);
    m_finished = true;
    if (IVadroNetEventHandler* handler = m_stream->Manager().GetHost().GetEventHandler())
        handler->CloseDownloadSink(m_sink.get(), success);
    m_stream->SetDataSink(nullptr);
    (void)m_stream->Close();
}
