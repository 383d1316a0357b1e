#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/BaseOutputPin.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

class CSourceStream;

// A source filter whose output pins each push samples from a thread of
// their own.
class CSource : public CBaseFilter {
public:
    explicit CSource(const CLSID& clsid, std::recursive_mutex* lock = nullptr);
    ~CSource() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // Takes the pin; answers it.
    CSourceStream* AddPin(std::unique_ptr<CSourceStream> pin);

protected:
    std::vector<std::unique_ptr<CSourceStream>> m_pins;
};

// A threaded source pin. While the filter is paused or running its thread
// takes a buffer, has FillBuffer fill it and delivers it, until FillBuffer
// answers S_FALSE (end of stream: EndOfStream goes downstream) or an error
// (EC_ERRORABORT to the graph), or downstream refuses a sample (flushing or
// stopping), after which it waits for the next command. Stop decommits the
// allocator first, which frees a thread waiting for a buffer.
class CSourceStream : public CBaseOutputPin {
public:
    CSourceStream(CSource* filter, std::recursive_mutex* lock, const std::u16string& name);
    ~CSourceStream() override;

    // Fills one sample: S_OK to deliver it, S_FALSE at the end of the stream.
    virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
    virtual HRESULT OnThreadCreate() { return S_OK; }
    virtual HRESULT OnThreadDestroy() { return S_OK; }
    // Before every run of the delivering loop (a new segment goes here).
    virtual HRESULT OnThreadStartPlay() { return S_OK; }
    // Called before the thread is asked to stop or exit: a FillBuffer that
    // waits for data must give up now.
    virtual void WakeFill() {}

    // Only the types GetMediaType offers.
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // A move while streaming: flush downstream, park the thread, reposition,
    // end the flush and deliver again from the new place (OnThreadStartPlay
    // runs again). Without a thread only `reposition` runs.
    HRESULT Restart(const std::function<void()>& reposition);
    // The two halves of a restart, for a filter that moves several pins at
    // once: Park ends the delivering loop (waking FillBuffer), Resume starts
    // it again.
    HRESULT Park();
    HRESULT Resume();

protected:
    enum class Command { Init, Pause, Run, Stop, Exit };

    // Posts the command, wakes FillBuffer when asked (after posting, so that
    // the woken loop sees the command), and waits for the thread's reply.
    HRESULT CallWorker(Command command, bool wake = false);
    bool CheckRequest(Command* command);
    Command GetRequest();
    void Reply(HRESULT result);
    void ThreadProc();
    HRESULT DoBufferProcessingLoop();

private:
    std::mutex m_callLock; // one caller at a time
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Command> m_request;
    std::optional<HRESULT> m_reply;
    std::thread m_thread;
};

} // namespace platform
