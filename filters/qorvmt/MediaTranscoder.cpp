/*
 * Transcodes a file by building a DirectShow graph, running it to its end and polling it about
 * once a second for progress and cancellation. The caller's arguments are gathered in a Job, and
 * each pass gets its own builder and graph, so nothing but the Job carries over between passes
 * here. The first pass that fails ends the whole call with its error.
 */
#include "filters/qorvmt/MediaTranscoder.h"

#include "filters/qorvmt/Mp3FileWriter.h"
#include "media/graphs/MediaExtensionLists.h"
#include "media/graphs/MediaGraphBuilder.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/dshow/Interfaces.h"

#include <string>

using namespace platform;

// What stays the same across the passes of one call. The profile and handler are borrowed pointers
// and may be null; passes is 1 or 2.
struct MediaTranscoder::Job {
    std::string source;
    std::string target;
    EncoderProfile* profile;
    std::int64_t length;
    bool optimizeForStream;
    IMediaTranscoderEventHandler* handler;
    int passes;
};

namespace {

// Stops the graph on every way out of a pass, so that its threads are done
// before the builder lets go of the filters.
class StopOnExit {
public:
    explicit StopOnExit(IMediaControl* control) : m_control(control) {}
    ~StopOnExit() { (void)m_control->Stop(); }
    StopOnExit(const StopOnExit&) = delete;
    StopOnExit& operator=(const StopOnExit&) = delete;

private:
    IMediaControl* m_control;
};

bool WideToUtf8(LPCWSTR wide, std::string& text)
{
    return Utf16ToUtf8(std::u16string_view(wide, WideLength(wide)), text);
}

} // namespace

HRESULT MediaTranscoder::TranscodeMediaFile(LPCWSTR pszOrigFile, LPCWSTR pszTranscodedFile, EncoderProfile* pProfile,
                                            std::int64_t llLength, std::int32_t bOptimizeForStream,
                                            IMediaTranscoderEventHandler* pEvHdlr)
{
    if (!pszOrigFile || !pszTranscodedFile)
        return E_POINTER;
    // Two passes need a profile that asks for them; without a profile there is one.
    Job job{{}, {}, pProfile, llLength, bOptimizeForStream != 0, pEvHdlr, pProfile && pProfile->multipass ? 2 : 1};
    // Paths stay UTF-8 all the way to the files.
    if (!WideToUtf8(pszOrigFile, job.source) || !WideToUtf8(pszTranscodedFile, job.target))
        return E_INVALIDARG;
    for (int pass = 0; pass < job.passes; ++pass) {
        const HRESULT hr = RunPass(job, pass);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT MediaTranscoder::BuildPass(const Job& job, int pass, MediaGraphBuilder& builder)
{
    HRESULT hr = builder.SetEncoderProfile(job.profile, true);
    if (FAILED(hr))
        return hr;
    hr = MediaExtensionLists::IsMp3FileName(job.source)
        ? builder.SetMp3Output(job.target, &qorvmt::CreateMp3FileWriter)
        : builder.SetAviOutput(job.target, job.optimizeForStream);
    if (FAILED(hr))
        return hr;
    builder.SetStopTime(job.length);
    hr = builder.BuildFromSource(job.source);
    if (FAILED(hr))
        return hr;
    // The loop counts passes from 0 and the builder from 1. The result is ignored, so a refused
    // pass number does not stop the job.
    if (job.passes == 2)
        (void)builder.SetEncoderPass(pass + 1);
    return S_OK;
}

HRESULT MediaTranscoder::RunPass(const Job& job, int pass)
{
    MediaGraphBuilder builder;
    HRESULT hr = BuildPass(job, pass, builder);
    if (FAILED(hr))
        return hr;
    ComPtr<IGraphBuilder> graph;
    hr = builder.GetGraph(graph.Out());
    if (FAILED(hr))
        return hr;
    ComPtr<IMediaFilter> filter;
    // Without a reference clock the graph runs as fast as its filters can work instead of in real
    // time.
    if (SUCCEEDED(graph.As(IID_IMediaFilter, filter)))
        (void)filter->SetSyncSource(nullptr);
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    ComPtr<IMediaSeeking> seeking;
    if (FAILED(graph.As(IID_IMediaControl, control)) || FAILED(graph.As(IID_IMediaEvent, events))
        || FAILED(graph.As(IID_IMediaSeeking, seeking)))
        return E_NOINTERFACE;

    hr = control->Run();
    // Made before Run's result is checked, so a graph that only partly started is stopped too. It
    // is declared after control and builder and is therefore destroyed before them, while the
    // pointer it holds is still good.
    const StopOnExit stopper(control.Get());
    if (FAILED(hr))
        return hr;
    for (;;) {
        LONG code = 0;
        // E_ABORT here means that the 1000 ms ran out with the graph still working; other results
        // mean it completed or failed.
        const HRESULT waited = events->WaitForCompletion(1000, &code);
        OAFilterState state = State_Stopped;
        if (FAILED(control->GetState(INFINITE, &state)))
            return E_FAIL;
        if (state == State_Running && waited == E_ABORT) {
            if (job.handler) {
                LONGLONG position = 0;
                LONGLONG duration = 0;
                if (SUCCEEDED(seeking->GetCurrentPosition(&position)) && SUCCEEDED(seeking->GetDuration(&duration))
                    && duration != 0) {
                    // Each of two passes fills half the range. At 30 of 120 seconds a single pass
                    // reports 0.25, the first of two 0.125 and the second 0.625.
                    MediaTranscoderEventHandler_ProgressInfo info{
                        static_cast<double>(position) / static_cast<double>(duration) / job.passes
                        + (pass == 1 ? 0.5 : 0.0)};
                    (void)job.handler->SetProgress(&info);
                }
                // S_FALSE means carry on; any other answer, error codes included, cancels. This is
                // asked even when no progress could be worked out.
                if (job.handler->Cancel() != S_FALSE)
                    return E_FAIL;
            }
            continue;
        }
        if (state == State_Running && FAILED(waited))
            return E_FAIL;
        (void)control->Stop();
        // The handler is asked once more after the graph has stopped, so a cancel that arrives
        // during the last wait still makes the call fail.
        if (job.handler && job.handler->Cancel() != S_FALSE)
            return E_FAIL;
        // Only a graph that ran to its end made a whole copy: an aborted
        // graph, or one that stopped by itself, wrote part of one.
        return waited == S_OK && code == EC_COMPLETE ? S_OK : E_FAIL;
    }
}
