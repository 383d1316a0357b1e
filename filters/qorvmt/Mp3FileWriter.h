#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/PosPassThru.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace qorvmt {

class Mp3FileWriter;

// "MP3 Writer Input Pin": takes any type and hands each sample to the
// writer. Seeking asked of it goes upstream through a pass-through made on
// first request.
class Mp3WriterInputPin : public platform::CBaseInputPin {
public:
    Mp3WriterInputPin(Mp3FileWriter* writer, std::recursive_mutex* lock);
    ~Mp3WriterInputPin() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    platform::HRESULT CheckMediaType(const platform::CMediaType* type) override;
    platform::HRESULT GetMediaType(int position, platform::CMediaType* type) override;
    platform::HRESULT Receive(platform::IMediaSample* sample) override;
    platform::HRESULT EndOfStream() override;

private:
    Mp3FileWriter* m_writer;
    std::mutex m_seekingLock;
    std::unique_ptr<platform::CPosPassThru> m_seeking;
};

// "MP3 File Writer": appends the bytes of every sample, unchanged and in
// arrival order, to one file, which SetFileName creates (or empties) and the
// filter's destruction closes; a second SetFileName closes the first file
// and starts the new one. The transcoder creates it directly. It is a
// renderer: the end of the stream completes the graph, with what was written
// flushed to the file by then.
class Mp3FileWriter : public platform::CBaseFilter, public platform::IFileSinkFilter {
public:
    DECLARE_IUNKNOWN
    Mp3FileWriter();
    ~Mp3FileWriter() override;

    platform::HRESULT NonDelegatingQueryInterface(platform::REFIID iid, void** object) override;
    platform::ULONG GetMiscFlags() override { return platform::AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override { return 1; }
    platform::CBasePin* GetPin(int n) override;

    platform::HRESULT SetFileName(platform::LPCOLESTR file, const platform::AM_MEDIA_TYPE* type) override;
    platform::HRESULT GetCurFile(platform::LPOLESTR* file, platform::AM_MEDIA_TYPE* type) override;

    // From the input pin, on the upstream streaming thread.
    platform::HRESULT Write(platform::IMediaSample* sample);
    platform::HRESULT EndOfStream();

private:
    std::unique_ptr<Mp3WriterInputPin> m_input;
    std::FILE* m_file = nullptr;
};

// A new writer, add-ref'd once for the caller.
platform::HRESULT CreateMp3FileWriter(platform::IBaseFilter** filter);

} // namespace qorvmt
