/*
 * Muxes the samples of several input pins into one AVI stream with libavformat and sends the
 * file's bytes downstream. Leaving the stopped state builds a Muxing and writes the header; each
 * input's Receive then ends in Write, which hands a packet to libavformat, and libavformat calls
 * back into WritePacket and Seek to put bytes on the output pin. The last connected input to end
 * triggers the trailer and the end of the stream downstream, while Stop closes the run without a
 * trailer. m_muxLock guards the run's state against inputs that deliver on different threads.
 */
#include "platform/dshow/filters/AviMux.h"

#include "platform/dshow/FilterFactory.h"
#include "platform/dshow/SystemFilters.h"
#include "platform/dshow/filters/FFmpeg.h"

#include <cstring>

namespace platform {

namespace {

constexpr LONG kOutputBuffer = 64 * 1024;
constexpr int kIoBuffer = 64 * 1024;

} // namespace

AviMuxInputPin::AviMuxInputPin(AviMux* mux, std::recursive_mutex* lock, int index)
    : CBaseInputPin(mux, lock, u"Input " + [&] {
          // Names count from 1 and indexes from 0, so index 0 is "Input 1". The digits are ASCII,
          // which makes widening them one by one valid UTF-16.
          const std::string digits = std::to_string(index + 1);
          return std::u16string(digits.begin(), digits.end());
      }()),
      m_mux(mux), m_index(index)
{
}

// A trial conversion: the parameters are thrown away and just the success counts. Begin does the
// real conversion when it adds the streams.
HRESULT AviMuxInputPin::CheckMediaType(const CMediaType* type)
{
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters)
        return E_OUTOFMEMORY;
    // A code of our own (the maker's 'zepa') has no codec id; the file keeps the code.
    const bool known = ffmpeg::ParametersFromMediaType(*type, parameters)
        || (type->majortype == MEDIATYPE_Video && ffmpeg::ParametersFromMediaType(*type, parameters, AV_CODEC_ID_MPEG4));
    avcodec_parameters_free(&parameters);
    return known ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AviMuxInputPin::CompleteConnect(IPin* receive)
{
    const HRESULT hr = CBaseInputPin::CompleteConnect(receive);
    // Runs after the base has completed the connection, because OnInputConnected asks every input
    // whether it is connected.
    if (SUCCEEDED(hr))
        m_mux->OnInputConnected();
    return hr;
}

HRESULT AviMuxInputPin::Receive(IMediaSample* sample)
{
    const HRESULT hr = CBaseInputPin::Receive(sample);
    // Anything but S_OK from the base, S_FALSE included, goes back to the sender and the sample is
    // not written.
    return hr == S_OK ? m_mux->Write(m_index, sample) : hr;
}

HRESULT AviMuxInputPin::EndOfStream()
{
    const HRESULT hr = CheckStreaming();
    return hr == S_OK ? m_mux->EndOfStreamFrom(m_index) : hr;
}

AviMuxPosition::AviMuxPosition(AviMux* mux, IPin* output, IPin* firstInput)
    : CPosPassThru(output, firstInput), m_mux(mux)
{
}

HRESULT AviMuxPosition::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    *current = m_mux->WrittenPosition();
    return S_OK;
}

AviMuxOutputPin::AviMuxOutputPin(AviMux* mux, std::recursive_mutex* lock)
    : CBaseOutputPin(mux, lock, u"AVI Out"), m_mux(mux)
{
}

HRESULT AviMuxOutputPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IMediaSeeking) {
        {
            // Made at the first request and then kept. Without the lock two threads could each
            // make one, and the second would destroy the object the first had already handed out.
            const std::lock_guard guard(m_seekingLock);
            if (!m_seeking)
                m_seeking = std::make_unique<AviMuxPosition>(m_mux, static_cast<IPin*>(this), m_mux->FirstInput());
        }
        return m_seeking->NonDelegatingQueryInterface(iid, object);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT AviMuxOutputPin::CheckMediaType(const CMediaType* type)
{
    return type->majortype == MEDIATYPE_Stream && type->subtype == MEDIASUBTYPE_Avi ? S_OK : S_FALSE;
}

HRESULT AviMuxOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    *type = CMediaType(MEDIATYPE_Stream);
    type->SetSubtype(MEDIASUBTYPE_Avi);
    type->SetFormatType(FORMAT_None);
    return S_OK;
}

HRESULT AviMuxOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    ALLOCATOR_PROPERTIES wanted = *request;
    // A floor, not a fixed size: larger wishes from downstream stand. WritePacket goes by the size
    // of the sample it gets, so it also works with other sizes.
    wanted.cBuffers = std::max<LONG>(wanted.cBuffers, 4);
    wanted.cbBuffer = std::max<LONG>(wanted.cbBuffer, kOutputBuffer);
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(&wanted, &actual);
}

// One run of the muxer: the format context writing through the output pin.
struct AviMux::Muxing {
    AviMux* mux = nullptr;
    AVFormatContext* format = nullptr;
    std::vector<int> streamOfPin; // input pin index -> stream, or -1
    // This and `ended` are indexed by stream, not by pin; translate through streamOfPin first.
    std::vector<std::int64_t> lastTime;
    std::vector<bool> ended;
    // The byte offset in the output file where the next chunk belongs.
    std::int64_t position = 0;
    // Set by WritePacket and kept for the rest of the run. It is tested beside libavformat's
    // results because buffered output can fail in a different call from the one that produced the
    // bytes.
    bool failed = false;
    // Set by Finish; from then on Write and EndOfStreamFrom leave the run alone.
    bool finished = false;

    ~Muxing()
    {
        if (format) {
            // The I/O context is ours, and avformat_free_context would not free it. Its buffer is
            // taken from pb because libavformat may have replaced the one Begin allocated.
            if (format->pb) {
                av_freep(&format->pb->buffer);
                avio_context_free(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // Called by libavformat when its I/O buffer is to be written. The bytes are cut to the size of
    // the output samples: with samples of 40000 bytes, a write of 65536 goes out as 40000 and
    // 25536.
    static int WritePacket(void* opaque, uint8_t* data, int length)
    {
        auto* self = static_cast<Muxing*>(opaque);
        int done = 0;
        while (done < length) {
            IMediaSample* sample = nullptr;
            if (FAILED(self->mux->m_output->GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) {
                self->failed = true;
                return AVERROR(EIO);
            }
            BYTE* buffer = nullptr;
            sample->GetPointer(&buffer);
            const int chunk = std::min(length - done, static_cast<int>(sample->GetSize()));
            std::memcpy(buffer, data + done, static_cast<std::size_t>(chunk));
            sample->SetActualDataLength(chunk);
            // The sample times carry a byte range, not a time. A chunk written after a seek back
            // thus tells the receiver which part of the file it replaces.
            REFERENCE_TIME start = self->position;
            REFERENCE_TIME stop = start + chunk;
            sample->SetTime(&start, &stop);
            const HRESULT hr = self->mux->m_output->Deliver(sample);
            sample->Release();
            // S_FALSE also counts as failure: a receiver that wants no more data would leave a
            // hole in the file.
            if (hr != S_OK) {
                self->failed = true;
                return AVERROR(EIO);
            }
            self->position += chunk;
            done += chunk;
        }
        return length;
    }

    // Moves the offset for the next chunk and sends nothing; the muxer needs it to go back and
    // fill in header fields. AVSEEK_FORCE is a mere hint and is masked off. Seeks from the end and
    // size queries get -1, as no file size is kept here.
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Muxing*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == SEEK_SET)
            self->position = offset;
        else if (whence == SEEK_CUR)
            self->position += offset;
        else
            return -1;
        return self->position;
    }
};

AviMux::AviMux() : CBaseFilter(CLSID_AviDest)
{
    m_output = std::make_unique<AviMuxOutputPin>(this, m_lock);
    m_inputs.push_back(std::make_unique<AviMuxInputPin>(this, m_lock, 0));
}

AviMux::~AviMux() = default;

HRESULT AviMux::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IConfigInterleaving)
        return GetInterface(static_cast<IConfigInterleaving*>(this), object);
    return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

int AviMux::GetPinCount()
{
    return static_cast<int>(m_inputs.size()) + 1;
}

CBasePin* AviMux::GetPin(int n)
{
    // Inputs come first and the output last, so the output's number rises by one whenever an input
    // is added.
    if (n >= 0 && n < static_cast<int>(m_inputs.size()))
        return m_inputs[static_cast<std::size_t>(n)].get();
    return n == static_cast<int>(m_inputs.size()) ? m_output.get() : nullptr;
}

void AviMux::OnInputConnected()
{
    // Keeps a free input on offer: once "Input 1" is connected, "Input 2" appears with index 1. If
    // a free one is left, nothing is added. The new index equals the place in m_inputs, which
    // GetPin and streamOfPin rely on.
    for (const auto& input : m_inputs)
        if (!input->IsConnected())
            return;
    m_inputs.push_back(std::make_unique<AviMuxInputPin>(this, m_lock, static_cast<int>(m_inputs.size())));
}

HRESULT AviMux::put_Mode(InterleavingMode mode)
{
    if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED)
        return E_INVALIDARG;
    const std::lock_guard guard(*m_lock);
    m_mode = mode;
    return S_OK;
}

HRESULT AviMux::get_Mode(InterleavingMode* mode)
{
    if (!mode)
        return E_POINTER;
    *mode = m_mode;
    return S_OK;
}

HRESULT AviMux::put_Interleaving(const REFERENCE_TIME* interleave, const REFERENCE_TIME* preroll)
{
    const std::lock_guard guard(*m_lock);
    // A null pointer leaves that value as it was, so either can be set alone.
    if (interleave)
        m_interleave = *interleave;
    if (preroll)
        m_preroll = *preroll;
    return S_OK;
}

HRESULT AviMux::get_Interleaving(REFERENCE_TIME* interleave, REFERENCE_TIME* preroll)
{
    if (interleave)
        *interleave = m_interleave;
    if (preroll)
        *preroll = m_preroll;
    return S_OK;
}

HRESULT AviMux::Pause()
{
    const std::lock_guard guard(*m_lock);
    // Read before the base changes the state. Going from running to paused must keep the open run;
    // a new Begin there would start a second header in the middle of the file.
    const bool starting = m_state == State_Stopped;
    const HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr) || !starting)
        return hr;
    m_written.store(0);
    return Begin();
}

HRESULT AviMux::Stop()
{
    const std::lock_guard guard(*m_lock);
    // The writer downstream has stopped already; what was not finished stays
    // as it is.
    Finish(false);
    return CBaseFilter::Stop();
}

HRESULT AviMux::Begin()
{
    const std::lock_guard mux(m_muxLock);
    if (!m_output->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // Built aside and moved to m_muxing once the header is out, so each early return frees the
    // half-made run through ~Muxing.
    auto muxing = std::make_unique<Muxing>();
    muxing->mux = this;
    if (avformat_alloc_output_context2(&muxing->format, nullptr, "avi", nullptr) < 0 || !muxing->format)
        return E_FAIL;
    // Codes of our own ('zepa') are kept as they are.
    muxing->format->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
    if (!buffer)
        return E_OUTOFMEMORY;
    // The callbacks get the Muxing's address, which stays the same when the unique_ptr is moved
    // into m_muxing.
    muxing->format->pb = avio_alloc_context(buffer, kIoBuffer, 1, muxing.get(), nullptr, &Muxing::WritePacket,
                                            &Muxing::Seek);
    // Without a context nobody owns the buffer yet, so it is freed by hand; afterwards ~Muxing
    // frees it through pb.
    if (!muxing->format->pb) {
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    muxing->format->pb->seekable = AVIO_SEEKABLE_NORMAL;
    // Inputs that are not connected, such as the free one at the end, stay at -1 and get no
    // stream.
    muxing->streamOfPin.assign(m_inputs.size(), -1);
    for (const auto& input : m_inputs) {
        if (!input->IsConnected())
            continue;
        const int index = ffmpeg::AddStreamOfType(muxing->format, input->CurrentMediaType());
        if (index < 0)
            return VFW_E_TYPE_NOT_ACCEPTED;
        muxing->streamOfPin[static_cast<std::size_t>(input->Index())] = index;
    }
    if (muxing->format->nb_streams == 0)
        return VFW_E_NOT_CONNECTED;
    muxing->lastTime.assign(muxing->format->nb_streams, AV_NOPTS_VALUE);
    muxing->ended.assign(muxing->format->nb_streams, false);
    if (avformat_write_header(muxing->format, nullptr) < 0 || muxing->failed)
        return E_FAIL;
    m_muxing = std::move(muxing);
    return S_OK;
}

HRESULT AviMux::Write(int pin, IMediaSample* sample)
{
    const std::lock_guard mux(m_muxLock);
    Muxing* muxing = m_muxing.get();
    // S_FALSE tells the sender that no more data is wanted, as after the end of the run.
    if (!muxing || muxing->finished || static_cast<std::size_t>(pin) >= muxing->streamOfPin.size())
        return S_FALSE;
    const int index = muxing->streamOfPin[static_cast<std::size_t>(pin)];
    if (index < 0)
        return S_FALSE;
    AVStream* stream = muxing->format->streams[index];
    ffmpeg::PacketPtr packet(av_packet_alloc());
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const int length = sample->GetActualDataLength();
    // The packet gets its own copy, since the sample may be reused after Receive while the
    // interleaver still holds the packet.
    if (!packet || av_new_packet(packet.get(), length) < 0)
        return E_OUTOFMEMORY;
    std::memcpy(packet->data, data, static_cast<std::size_t>(length));
    packet->stream_index = index;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    const std::int64_t time = ffmpeg::NextPacketTime(timed ? &start : nullptr, stream->time_base,
                                                     muxing->lastTime[static_cast<std::size_t>(index)]);
    // Raises m_written to the latest start time seen and does not lower it: after 800000, a sample
    // at 400000 changes nothing. A failed exchange reloads `seen`, and the test is made again.
    REFERENCE_TIME seen = m_written.load();
    while (start > seen && !m_written.compare_exchange_weak(seen, start)) {
    }
    packet->pts = packet->dts = time;
    if (sample->IsSyncPoint() == S_OK)
        packet->flags |= AV_PKT_FLAG_KEY;
    // INTERLEAVE_FULL lets libavformat order the packets of all streams by time, for which it may
    // hold some back. The other modes write in order of arrival.
    const int result = m_mode == INTERLEAVE_FULL ? av_interleaved_write_frame(muxing->format, packet.get())
                                                  : av_write_frame(muxing->format, packet.get());
    return result < 0 || muxing->failed ? E_FAIL : S_OK;
}

HRESULT AviMux::EndOfStreamFrom(int pin)
{
    bool done = false;
    {
        const std::lock_guard mux(m_muxLock);
        Muxing* muxing = m_muxing.get();
        if (!muxing || muxing->finished || static_cast<std::size_t>(pin) >= muxing->streamOfPin.size())
            return S_OK;
        const int index = muxing->streamOfPin[static_cast<std::size_t>(pin)];
        if (index >= 0)
            muxing->ended[static_cast<std::size_t>(index)] = true;
        // With two streams the first end gives {true, false} and nothing more happens; the second
        // completes the run. The list is not empty, because Begin refuses a run without streams.
        done = std::all_of(muxing->ended.begin(), muxing->ended.end(), [](bool e) { return e; });
    }
    // Outside the block on purpose: Finish takes m_muxLock itself, and the end of the stream must
    // follow the trailer's bytes.
    if (done) {
        Finish(true);
        return m_output->DeliverEndOfStream();
    }
    return S_OK;
}

void AviMux::Finish(bool writeTrailer)
{
    const std::lock_guard mux(m_muxLock);
    // Makes a second call harmless: a Stop after the regular end finds `finished` set and leaves
    // the file alone. The Muxing itself lives on until a later Begin replaces it or the filter
    // goes.
    if (!m_muxing || m_muxing->finished)
        return;
    if (writeTrailer && !m_muxing->failed) {
        (void)av_write_trailer(m_muxing->format);
        // Pushes what is left in the I/O buffer through WritePacket before the end of the stream
        // is announced.
        avio_flush(m_muxing->format->pb);
    }
    m_muxing->finished = true;
}

HRESULT CreateAviMux(IBaseFilter** filter)
{
    return MakeFilter<AviMux>(filter);
}

} // namespace platform
