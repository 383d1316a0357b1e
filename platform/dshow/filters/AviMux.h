#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/BaseOutputPin.h"
#include "platform/dshow/PosPassThru.h"

#include <atomic>

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class AviMux;

class AviMuxInputPin : public CBaseInputPin {
public:
    AviMuxInputPin(AviMux* mux, std::recursive_mutex* lock, int index);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT CompleteConnect(IPin* receive) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    int Index() const { return m_index; }

private:
    AviMux* m_mux;
    int m_index;
};

// Seeking of the muxer's output: the position is how far the muxer has
// written, everything else goes upstream of its first input.
class AviMuxPosition : public CPosPassThru {
public:
    AviMuxPosition(AviMux* mux, IPin* output, IPin* firstInput);
    HRESULT GetCurrentPosition(LONGLONG* current) override;

private:
    AviMux* m_mux;
};

class AviMuxOutputPin : public CBaseOutputPin {
public:
    AviMuxOutputPin(AviMux* mux, std::recursive_mutex* lock);
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    AviMux* m_mux;
    std::mutex m_seekingLock;
    std::unique_ptr<AviMuxPosition> m_seeking;
};

// "AVI Mux": each input pin a stream of an AVI file (libavformat's AVI
// muxer), written as a byte stream whose samples carry their file offsets.
// One input pin is always free. Full interleaving orders the blocks by time;
// none writes them as they come. The header goes out when the graph starts,
// the index and finished headers once every stream has ended.
class AviMux : public CBaseFilter, public IConfigInterleaving {
public:
    DECLARE_IUNKNOWN
    AviMux();
    ~AviMux() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    HRESULT Pause() override;
    HRESULT Stop() override;

    HRESULT put_Mode(InterleavingMode mode) override;
    HRESULT get_Mode(InterleavingMode* mode) override;
    HRESULT put_Interleaving(const REFERENCE_TIME* interleave, const REFERENCE_TIME* preroll) override;
    HRESULT get_Interleaving(REFERENCE_TIME* interleave, REFERENCE_TIME* preroll) override;

    void OnInputConnected();
    HRESULT Write(int pin, IMediaSample* sample);
    HRESULT EndOfStreamFrom(int pin);
    // The latest start time written since the graph started.
    REFERENCE_TIME WrittenPosition() const { return m_written.load(); }
    CBasePin* FirstInput() { return m_inputs.front().get(); }

private:
    struct Muxing;
    HRESULT Begin();
    void Finish(bool writeTrailer);

    std::vector<std::unique_ptr<AviMuxInputPin>> m_inputs;
    std::unique_ptr<AviMuxOutputPin> m_output;
    std::mutex m_muxLock;
    std::unique_ptr<Muxing> m_muxing;
    InterleavingMode m_mode = INTERLEAVE_FULL;
    REFERENCE_TIME m_interleave = UNITS;
    REFERENCE_TIME m_preroll = 0;
    std::atomic<REFERENCE_TIME> m_written{0};
};

} // namespace platform
