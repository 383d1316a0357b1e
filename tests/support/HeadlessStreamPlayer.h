#pragma once

#include "media/streaming/INetReaderStatus.h"
#include "platform/MessageTarget.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/Interfaces.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {
class QueueMessageTarget;
}

namespace tulk::test {

// The tests' player of the streams a member receives, without a window: on
// a thread of its own it takes the graph of the stream manager's play
// message and runs it, following the reader's status, and lets go of it
// when the stream ends or fails, when another graph comes, or when it is
// destroyed. What a window would show is logged; a copy of a stream that
// arrived whole is noted, and removed again.
class HeadlessStreamPlayer {
public:
    // The reader's notices to the player.
    static constexpr std::uint32_t kReaderNoticeMessage = 1040;
    // What a window's buttons ask of the graph it plays.
    enum class Button : std::uintptr_t { Play, Pause, Stop, Close };

    HeadlessStreamPlayer();
    // Stops the graph it plays, then its thread.
    ~HeadlessStreamPlayer();
    HeadlessStreamPlayer(const HeadlessStreamPlayer&) = delete;
    HeadlessStreamPlayer& operator=(const HeadlessStreamPlayer&) = delete;

    // Where the stream manager sends its play and error messages.
    platform::MessageTargetRef Window() const;

    // A button of the window, done on the player's thread: Play, Pause and
    // Stop change the graph's state, Close lets go of the graph, which ends
    // the stream. Nothing when it plays none.
    void Press(Button button);
    // Moves the graph it plays to `position` (100 ns units) from the start.
    void Seek(std::int64_t position);

    // The file of the graph it plays; empty when it plays none.
    std::string PlayingFile() const;
    // The text a window would show last, empty before any.
    std::string LastMessage() const;
    // The path of the last stream's copy that arrived whole, empty before
    // any; the player removes it when the next comes and when it goes.
    std::string ReceivedCopy() const;

private:
    void Run();
    void Handle(const platform::Message& message);
    void Play(platform::IGraphBuilder* graph, const std::string& fileGuid);
    void DoPress(Button button);
    void DoSeek(std::int64_t position);
    // Stops and lets go of the graph; the reader's entry ends with it. A
    // message says why to the user.
    void Drop(const char* message = nullptr);

    std::shared_ptr<platform::QueueMessageTarget> m_window;
    std::atomic<bool> m_closing{false};
    mutable std::mutex m_mutex; // what the tests read
    std::string m_playing;
    std::string m_lastMessage;
    std::string m_receivedCopy;
    // Only on the player's thread.
    platform::ComPtr<platform::IGraphBuilder> m_graph;
    platform::ComPtr<INetReaderStatus> m_status;
    std::thread m_thread;
};

} // namespace tulk::test
