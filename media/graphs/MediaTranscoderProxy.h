#pragma once

#include "media/graphs/MediaTranscoderInterfaces.h"
#include "platform/com/LocalServerProcess.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// The creator's side of a transcoder in its own process: one qorvmt process
// per object, reached over the local server channel. Progress and cancel
// questions from the server run on the thread that waits in
// TranscodeMediaFile. A server that dies or closes its end fails the waiting
// call at once with RPC_S_CALL_FAILED, and later calls with
// RPC_S_SERVER_UNAVAILABLE.
class MediaTranscoderProxy final : public IMediaTranscoder, public platform::ILocalServerControl {
public:
    // How long a started server may take to answer the creation, as COM
    // gives a local server to register its class.
    static constexpr int kCreateAnswerMs = 30000;

    // Starts the program and asks its class for `iid`. A server that gives
    // no answer within `answerMs` is ended: CO_E_SERVER_EXEC_FAILURE.
    static platform::HRESULT Create(const std::string& command, platform::REFIID iid, void** object,
                                    int answerMs = kCreateAnswerMs);

    platform::HRESULT QueryInterface(platform::REFIID iid, void** object) override;
    platform::ULONG AddRef() override;
    platform::ULONG Release() override;

    platform::HRESULT TranscodeMediaFile(platform::LPCWSTR pszOrigFile, platform::LPCWSTR pszTranscodedFile,
                                         EncoderProfile* pProfile, std::int64_t llLength,
                                         std::int32_t bOptimizeForStream,
                                         IMediaTranscoderEventHandler* pEvHdlr) override;

    void Terminate() override;
    pid_t ProcessId() override;

    explicit MediaTranscoderProxy(std::unique_ptr<platform::LocalServerProcess> process);
    ~MediaTranscoderProxy();
    MediaTranscoderProxy(const MediaTranscoderProxy&) = delete;
    MediaTranscoderProxy& operator=(const MediaTranscoderProxy&) = delete;

private:
    // Answers one callback of the server through the caller's handler.
    platform::HRESULT Dispatch(std::uint32_t kind, const std::string& payload, IMediaTranscoderEventHandler* handler);

    const std::unique_ptr<platform::LocalServerProcess> m_process;
    std::mutex m_callLock; // the channel carries one call at a time
    std::atomic<platform::ULONG> m_count{1};
};

// Lets CoCreateInstance reach the transcoder class as a local server; the
// program installs it once at start.
void InstallMediaTranscoderActivator();
