/*
 * Carries out a viewer's commands on a graph away from the network threads. Both listener methods
 * only post work to the command thread, where Execute parses the text and drives the graph through
 * its control and seeking interfaces. A seek in a re-encoding graph is the long path: stop, set
 * the positions, replace the encoder through ReplaceVideoEncoder, then return to the earlier
 * state. The profile is the one field another thread may change meanwhile, so it has its own lock.
 */
#include "media/streaming/RemoteControlHandler.h"

#include "core/runtime/Log.h"
#include "core/threads/ThreadedDispatch.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlDocument.h"
#include "media/graphs/GraphUtilities.h"
#include "media/streaming/NetworkSink.h"
#include "media/streaming/StreamControlMessage.h"
#include "platform/dshow/ZepaInterfaces.h"

#include <functional>

using namespace platform;

namespace {

class FunctionItem : public ThreadWorkItem {
public:
    explicit FunctionItem(std::function<void()> work) : m_work(std::move(work)) {}
    void Run() override { m_work(); }

private:
    std::function<void()> m_work;
};

// Waits for the graph to finish a change of state; false when it cannot tell.
bool CurrentState(IMediaControl* control, OAFilterState& state)
{
    // Any success code counts as known, including those DirectShow returns for a graph that is
    // paused but cannot cue data.
    return SUCCEEDED(control->GetState(INFINITE, &state));
}

} // namespace

RemoteControlHandler::RemoteControlHandler(IGraphBuilder* graph, NetworkSink* sink, const EncoderProfile& profile,
                                           bool reencode)
    : m_graph(ComPtr<IGraphBuilder>::Share(graph)), m_sink(ComPtr<NetworkSink>::Share(sink)), m_profile(profile), m_reencode(reencode),
      m_commands(std::make_unique<ThreadedDispatch>())
{
}

RemoteControlHandler::~RemoteControlHandler()
{
    // The queued commands run first; only then does the graph go.
    m_commands.reset();
}

void RemoteControlHandler::SetProfile(const EncoderProfile& profile)
{
    const std::lock_guard guard(m_profileLock);
    m_profile = profile;
}

// The text is captured by value because the work outlives this call. The bare `this` stays valid
// since the destructor ends the command thread before the other members go.
void RemoteControlHandler::OnUpstreamMessage(const std::string& text)
{
    (void)m_commands->Post(std::make_unique<FunctionItem>([this, text] { Execute(text); }));
}

void RemoteControlHandler::OnStreamClosed()
{
    (void)m_commands->Post(std::make_unique<FunctionItem>([this] {
        // Goes through the same queue as the commands, so those that came before the close run
        // before the sink is marked done.
        if (m_sink)
            m_sink->SetDone();
    }));
}

void RemoteControlHandler::Execute(const std::string& text)
{
    remote_control::StreamControlMessage message;
    // A text that does not bind as a control message is dropped, and the graph stays as it was.
    try {
        LoadXmlFromString(text, message);
    } catch (const XMLBindingException&) {
        return;
    }
    ComPtr<IMediaControl> control;
    if (!m_graph || FAILED(m_graph.As(IID_IMediaControl, control)) || !control)
        return;

    OAFilterState state = State_Stopped;
    if (message.Stop) {
        PPL_LogPrint(0, "Executing remote STOP.");
        if (CurrentState(control.Get(), state) && state != State_Stopped)
            (void)control->StopWhenReady();
    } else if (message.Run) {
        PPL_LogPrint(0, "Executing remote RUN.");
        if (CurrentState(control.Get(), state) && state != State_Running)
            (void)control->Run();
    } else if (message.Seek) {
        const remote_control::Seek& seek = *message.Seek;
        // The log converts 100-ns units to seconds: a position of 15,000,000 prints as 1.500.
        PPL_LogPrint(0, "Executing remote SEEK (%.3f).",
                     static_cast<double>(seek.CurrentPosition) / static_cast<double>(UNITS));
        ComPtr<IMediaSeeking> seeking;
        if (FAILED(m_graph.As(IID_IMediaSeeking, seeking)) || !seeking)
            return;
        OAFilterState before = State_Stopped;
        bool known = false;
        // The encoder can only be exchanged in a stopped graph, so the state is noted in `before`
        // and the graph stopped first. Without re-encoding, the seek is made in whatever state the
        // graph is in.
        if (m_reencode) {
            known = CurrentState(control.Get(), before);
            if (known && before != State_Stopped) {
                (void)control->Stop();
                (void)CurrentState(control.Get(), state);
            }
        }
        // SetPositions may write back through its pointers, so it gets copies and the message
        // stays unchanged.
        LONGLONG current = seek.CurrentPosition;
        LONGLONG stop = seek.StopPosition;
        (void)seeking->SetPositions(&current, static_cast<DWORD>(seek.CurrentPositionFlags), &stop,
                                    static_cast<DWORD>(seek.StopPositionFlags));
        if (m_reencode) {
            EncoderProfile profile{};
            {
                // Copied out so that SetProfile never has to wait for the encoder to be replaced.
                const std::lock_guard guard(m_profileLock);
                profile = m_profile;
            }
            (void)ReplaceVideoEncoder(m_graph.Get(), profile);
            (void)CurrentState(control.Get(), state);
            // Only a state that was really read is restored. A graph that was stopped, or whose
            // state could not be told, is not started here.
            if (known && before == State_Running) {
                (void)control->Run();
                (void)CurrentState(control.Get(), state);
            } else if (known && before == State_Paused) {
                (void)control->Pause();
                (void)CurrentState(control.Get(), state);
            }
        }
    }
}

HRESULT RemoteControlHandler::ReplaceVideoEncoder(IGraphBuilder* graph, const EncoderProfile& profile)
{
    if (!graph)
        return E_POINTER;
    ComPtr<IBaseFilter> old;
    {
        ComPtr<IEnumFilters> filters;
        if (const HRESULT hr = graph->EnumFilters(filters.Out()); FAILED(hr))
            return hr;
        ComPtr<IBaseFilter> filter;
        while (filters->Next(1, filter.Out(), nullptr) == S_OK) {
            // The encoder is recognised by its settings interface, not by its name in the graph.
            // The first filter that offers it is taken.
            ComPtr<IUnknown> settings;
            if (SUCCEEDED(filter->QueryInterface(IID_IZepaEncoderSettings, settings.OutVoid())) && settings) {
                // Moving the filter into `old` keeps it alive past this block, which releases the
                // enumerator before the graph is changed.
                old = std::move(filter);
                break;
            }
        }
    }
    if (!old)
        return E_NOINTERFACE;

    // The neighbouring pins must be looked up before RemoveFilter, which breaks the old encoder's
    // connections; afterwards ConnectedTo could no longer find them. From here on each step runs
    // only if the one before succeeded, and `hr` keeps the first failure.
    ComPtr<IPin> oldInput;
    ComPtr<IPin> upstream;
    ComPtr<IPin> oldOutput;
    ComPtr<IPin> downstream;
    HRESULT hr = GetPin(old.Get(), PINDIR_INPUT, 0, oldInput.Out());
    if (SUCCEEDED(hr))
        hr = oldInput->ConnectedTo(upstream.Out());
    if (SUCCEEDED(hr))
        hr = GetPin(old.Get(), PINDIR_OUTPUT, 0, oldOutput.Out());
    if (SUCCEEDED(hr))
        hr = oldOutput->ConnectedTo(downstream.Out());
    if (SUCCEEDED(hr))
        hr = graph->RemoveFilter(old.Get());
    ComPtr<IBaseFilter> fresh;
    if (SUCCEEDED(hr))
        hr = CreateFilter(CLSID_ZepaEncoder, fresh.Out());
    // The new encoder joins the graph before its pins are connected, because Connect works on pins
    // of filters in the graph.
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(fresh.Get(), u"Video Encoder");
    ComPtr<IPin> freshInput;
    ComPtr<IPin> freshOutput;
    if (SUCCEEDED(hr))
        hr = GetPin(fresh.Get(), PINDIR_INPUT, 0, freshInput.Out());
    if (SUCCEEDED(hr))
        hr = GetPin(fresh.Get(), PINDIR_OUTPUT, 0, freshOutput.Out());
    if (SUCCEEDED(hr))
        hr = graph->Connect(upstream.Get(), freshInput.Get());
    if (SUCCEEDED(hr))
        hr = graph->Connect(freshOutput.Get(), downstream.Get());
    if (SUCCEEDED(hr))
        hr = ConfigureVideoEncoder(fresh.Get(), profile, 0);
    return hr;
}
