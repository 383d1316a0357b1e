#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseInputPin.h"
#include "platform/dshow/PosPassThru.h"

#include <memory>
#include <string>

namespace platform {

class FileWriter;

class FileWriterInputPin : public CBaseInputPin {
public:
    FileWriterInputPin(FileWriter* writer, std::recursive_mutex* lock);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;

private:
    FileWriter* m_writer;
};

// "File writer": writes each sample of a byte stream at the file offset its
// start time carries (the multiplexer goes back to finish its headers). The
// file is made (or emptied) when the graph starts and closed when it stops;
// the end of the stream completes the graph. Seeking asked of it goes to the
// filter upstream, which tells the graph how far the file is written.
class FileWriter : public CBaseFilter, public IFileSinkFilter {
public:
    DECLARE_IUNKNOWN
    FileWriter();
    ~FileWriter() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;
    ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT Stop() override;

    HRESULT SetFileName(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
    HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;

    HRESULT Write(IMediaSample* sample);
    HRESULT EndOfStream();

private:
    std::unique_ptr<FileWriterInputPin> m_input;
    std::unique_ptr<CPosPassThru> m_seeking;
    std::u16string m_name;
    std::string m_path;
    std::mutex m_fileLock;
    int m_fd = -1;
    bool m_ended = false;
    bool m_completeSent = false;
};

} // namespace platform
