#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A server on 127.0.0.1 that answers every request with the same bytes, as
// they are: the checks of the program's HTTP clients hand it a fuzzed reply,
// status line and headers included. It reads a request's head, writes the
// reply and closes the connection; one connection at a time.
class RawReplyServer {
public:
    RawReplyServer();
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    // False when no port could be had.
    bool IsListening() const { return m_listener >= 0; }
    // "http://127.0.0.1:<port>" and the path.
    std::string Url(const std::string& path) const;
    // The reply of the requests from now on.
    void SetReply(const std::uint8_t* data, std::size_t size);
    // The requests answered so far.
    int Answered() const;

private:
    void Serve();

    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_lock;
    std::string m_reply;
    int m_answered = 0;
    std::thread m_thread;
};
