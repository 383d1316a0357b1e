#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tulk::test {

// A relay hop that loses, doubles and swaps packets: it listens on
// 127.0.0.1, and for each connection it accepts (one at a time) it connects
// to the target port and forwards whole relay frames both ways. Towards the
// target, data packets (SDTA) and AKWN are dropped, sent twice or held back
// behind the next packet; back from the target, SACK and SEQR are dropped
// and SACK sent twice. Upstream order is kept: a retransmit request that
// overtook the acknowledgement after it would ask for a packet the sender
// has let go. Everything else passes untouched, so logins always work.
class FaultyLink {
public:
    struct Odds {
        double drop = 0.01;
        double duplicate = 0.01;
        double hold = 0.02;
    };

    FaultyLink(std::uint16_t targetPort, std::uint32_t seed, Odds odds);
    ~FaultyLink();
    FaultyLink(const FaultyLink&) = delete;
    FaultyLink& operator=(const FaultyLink&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The first copy of the SDTA with this "SeqNum" is lost.
    void DropFirstCopyOf(int sequenceNumber) { m_dropOnce = sequenceNumber; }
    // Cuts the connection now being forwarded (both sides see it close).
    void Kill() { m_kill = true; }
    int Connections() const { return m_connections; }
    int Dropped() const { return m_dropped; }

private:
    void Run();
    void Forward(int client, int target);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::uint16_t m_targetPort = 0;
    std::uint32_t m_seed = 0;
    Odds m_odds;
    std::atomic<int> m_dropOnce{-1};
    std::atomic<bool> m_kill{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_dropped{0};
    std::thread m_thread;
};

} // namespace tulk::test
