#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/filters/DemuxFilter.h"

namespace platform {

class AviSplitter;

// The splitter's input: it pulls the byte stream of "File Source" through
// IAsyncReader; connecting it opens the file and makes the output pins.
class SplitterInputPin : public CBasePin {
public:
    SplitterInputPin(AviSplitter* splitter, std::recursive_mutex* lock);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receive) override;
    HRESULT BreakConnect() override;
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }

private:
    AviSplitter* m_splitter;
};

// "AVI Splitter": an AVI byte stream into one pin per stream.
class AviSplitter : public DemuxFilter {
public:
    AviSplitter();
    ~AviSplitter() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    HRESULT OpenStream(IAsyncReader* reader);
    void CloseStream();

private:
    std::unique_ptr<SplitterInputPin> m_input;
    IAsyncReader* m_reader = nullptr;
};

} // namespace platform
