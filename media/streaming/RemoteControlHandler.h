#pragma once

#include "media/graphs/EncoderProfile.h"
#include "media/streaming/IMediaStreamChannel.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"

#include <memory>
#include <mutex>
#include <string>

class NetworkSink;
class ThreadedDispatch;

// Runs a viewer's Run, Stop and Seek requests against the graph that serves
// its stream, one at a time and in the order they came, on a command thread
// of its own; and marks the sink's stream over when the stream closes.
// Ownership goes one way: whoever built the graph owns the handler, the
// handler holds the graph and the sink, and the stream reaches the handler
// only weakly (as the stream's upstream listener, withdrawn before the
// handler goes), so no cycle keeps the three alive. The owner destroys it
// from another thread than its command thread.
class RemoteControlHandler final : public IUpstreamListener {
public:
    // `reencode`: the graph re-encodes video, so a seek swaps in a fresh
    // video encoder.
    RemoteControlHandler(platform::IGraphBuilder* graph, NetworkSink* sink, const EncoderProfile& profile,
                         bool reencode);
    // Lets the commands already queued run, ends the command thread, then
    // lets go of the graph.
    ~RemoteControlHandler();
    RemoteControlHandler(const RemoteControlHandler&) = delete;
    RemoteControlHandler& operator=(const RemoteControlHandler&) = delete;

    // The profile a fresh video encoder is set up from, from the builder's
    // thread while commands may run.
    void SetProfile(const EncoderProfile& profile);

    // From network threads: queue the work and return.
    void OnUpstreamMessage(const std::string& text) override;
    void OnStreamClosed() override;

    // Replaces the graph's video encoder by a fresh one, connected where the
    // old one was and set up from the profile for one pass; E_NOINTERFACE
    // when the graph has none.
    static platform::HRESULT ReplaceVideoEncoder(platform::IGraphBuilder* graph, const EncoderProfile& profile);

private:
    void Execute(const std::string& text);

    platform::ComPtr<platform::IGraphBuilder> m_graph;
    platform::ComPtr<NetworkSink> m_sink;
    std::mutex m_profileLock;
    EncoderProfile m_profile;
    bool m_reencode;
    std::unique_ptr<ThreadedDispatch> m_commands;
};
