#pragma once

#include "platform/dshow/MediaTimeSeeking.h"
#include "platform/dshow/SourceStream.h"
#include "platform/dshow/filters/FrameDecoder.h"
#include "platform/dshow/filters/MediaDemuxer.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class DemuxFilter;

// An output pin of a demultiplexer: one stream of the file. The filter's
// reader thread queues its packets (at most kQueueLimit, so a stalled
// downstream holds the reader back only once its queue is full); the pin's
// own thread delivers them, decoded first when the filter decodes. Its
// seeking moves the whole filter when it is the first connected pin.
class DemuxOutputPin : public CSourceStream, public CMediaTimeSeeking {
public:
    DECLARE_IUNKNOWN
    static constexpr std::size_t kQueueLimit = 256;

    DemuxOutputPin(DemuxFilter* filter, int stream, const std::u16string& name, bool decode);
    ~DemuxOutputPin() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT OnThreadStartPlay() override;
    void WakeFill() override;

    // From the reader thread: waits while the queue is full (false when the
    // reader must stop); an empty packet with stream -1 ends the stream.
    bool Push(DemuxPacket packet, const bool& stopReader, std::mutex& readerLock, std::condition_variable& readerWake);
    void ClearQueue();
    int Stream() const { return m_stream; }
    bool EndQueued() const { return m_endQueued; }

    HRESULT GetCapabilities(DWORD* capabilities) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;

private:
    // Waits for the next packet; false when woken for a command.
    bool Pop(DemuxPacket& packet);

    DemuxFilter* m_demux;
    MediaDemuxer* m_demuxer; // the one the pin was made for, kept by the filter
    int m_stream;
    bool m_decode;
    std::unique_ptr<FrameDecoder> m_decoder;
    bool m_drained = false;
    bool m_discontinuity = true;
    std::atomic<REFERENCE_TIME> m_lastStart{0};

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<DemuxPacket> m_queue;
    bool m_wake = false;
    bool m_endQueued = false;
};

// The demultiplexing filters: a file's streams as pins, one reader thread
// while paused or running, and seeking through the first connected pin
// (flush every pin, move, new segment, discontinuity).
class DemuxFilter : public CSource {
public:
    DemuxFilter(const CLSID& clsid, bool decode);
    ~DemuxFilter() override;

    HRESULT Pause() override;
    HRESULT Stop() override;

    // A seek from the master pin.
    HRESULT Seek(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags);
    bool IsMaster(const DemuxOutputPin* pin);
    // A pin's queue has room again: the reader may go on.
    void NotifyQueueSpace();
    MediaDemuxer* Demuxer() const { return m_demuxer.get(); }
    REFERENCE_TIME SegmentStart() const { return m_segmentStart.load(); }
    REFERENCE_TIME StopTime() const;

protected:
    // Makes a pin for each stream of an opened demuxer (decoding ones only
    // for streams the decoders read).
    HRESULT CreatePins(std::unique_ptr<MediaDemuxer> demuxer);
    void DestroyPins();

private:
    void StartReader();
    void StopReader();
    void ReaderLoop(const std::vector<DemuxOutputPin*>& pins);
    std::vector<DemuxOutputPin*> ConnectedPins();

    bool m_decode;
    std::unique_ptr<MediaDemuxer> m_demuxer;
    // Pins and demuxers of a stream that was closed: someone may still hold
    // a pin, so they stay until the filter goes.
    std::vector<std::unique_ptr<CSourceStream>> m_retiredPins;
    std::vector<std::unique_ptr<MediaDemuxer>> m_retiredDemuxers;
    std::mutex m_readerLock;
    std::condition_variable m_readerWake;
    bool m_stopReader = false;
    std::thread m_reader;
    std::atomic<REFERENCE_TIME> m_segmentStart{0};
    std::atomic<REFERENCE_TIME> m_stop{-1}; // -1: the end of the file
    bool m_atStart = true; // the demuxer has read nothing since it was placed
};

} // namespace platform
