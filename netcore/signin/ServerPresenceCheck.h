#pragma once

#include <chrono>
#include <cstdint>

class ArgList;
class ArgListQueue;
class CLiveEvent;

// Asks the server, every "RoutingServerPingFrequency" seconds while the user
// is signed in and whenever the home proxy's connection came back, for this
// member's own network identity. A server that was restarted meanwhile, or
// lost the member for any other reason, answers that the member is offline
// ("0000"), although nothing told this client so: then the client must sign
// in again, or its contacts never learn that it is there. The answers
// arrive on a reply event of its own, delivered into the owner's queue. Used
// by the network status worker, on its thread alone.
class ServerPresenceCheck {
public:
    ServerPresenceCheck() = default;
    ~ServerPresenceCheck();
    ServerPresenceCheck(const ServerPresenceCheck&) = delete;
    ServerPresenceCheck& operator=(const ServerPresenceCheck&) = delete;

    // Makes the reply event and subscribes the queue to it under `message`.
    void Start(ArgListQueue& queue, std::uint32_t message);
    // Unsubscribes the queue and lets the event go.
    void Stop();

    // A sign-in just ended well: the server knows the member now, and
    // answers to checks sent before it say nothing of this session.
    void OnSignedIn();
    // The next check is due at once: the connection to the home proxy came
    // back, maybe to a network that restarted meanwhile.
    void CheckNow();
    // How long the owner may wait before the next check is due.
    int MillisecondsToNext() const;
    // Sends a check when one is due, the user is signed in and no earlier
    // check is still waiting for its answer.
    void RunIfDue();
    // Takes the answer that the delivery brings: true when the server no
    // longer knows this session's member as signed in.
    [[nodiscard]] bool OnReply(const ArgList& delivery);

private:
    using Clock = std::chrono::steady_clock;

    static std::chrono::seconds Interval();
    // A check that found no server is asked again soon, sooner than the
    // interval, the wait doubling with each failure up to the interval: a
    // server that is coming back must not leave the member unknown for a
    // whole interval.
    void RetrySoon();

    CLiveEvent* m_replies = nullptr;
    std::uint32_t m_cookie = 0;
    Clock::time_point m_due = Clock::time_point::max();
    // Sign-ins counted; the checks carry the count of their time.
    std::uint64_t m_session = 0;
    // A check of this session waits for its answer.
    bool m_outstanding = false;
    // Checks that failed in a row since the last answer.
    int m_failures = 0;
};
