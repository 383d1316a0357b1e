#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace csm {
class message;
}

// An advertisement the servers offered, checked and ready to show.
struct AdOffer {
    std::string mediaGuid;
    std::string mediaType;
    std::string contentUrl;
    std::int64_t durationMs = 0; // limited to the longest advertisement time
    int width = 0;
    int height = 0;
    std::string sponsorText;
    std::string sponsorUrl;
};

// The advertisement before a contact's item, without its window: the checks
// of the servers' offer, the wait for it and its state from the request to
// the close. Times are kept in 64 bits, as the longest advertisement time
// is the server's number.
class AdvertisementChain {
public:
    static constexpr const char* kNoAdYet = "NOADYET";
    static constexpr const char* kFlash = "FLSH";
    static constexpr int kWaitLimitMs = 15000;
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 300;

    // The offer of a reply (`result`, the reply) when every check holds, in
    // the order of the checks; `adRunningTime` is the option in seconds.
    static std::optional<AdOffer> CheckOffer(bool expected, int result, const csm::message* reply,
                                             std::uint32_t adRunningTime);

    // The close: no advertisement received yet, none showing, no area.
    void Reset();
    // A request or a shown advertisement starts the wait again.
    void RestartWait() { m_waitMs = 0; }
    // A reply after the wait is over is ignored.
    bool WaitIsOver() const { return m_waitMs > kWaitLimitMs; }
    // A tick of the advertisement timer: whether the item should start now
    // (the advertisement is finished, or the wait is over).
    bool Tick(bool finished);
    // The advertisement is shown: its type and its area, at least 400 x 300.
    void Show(const AdOffer& offer);

    const std::string& MediaType() const { return m_mediaType; }
    bool IsShowing() const { return m_showing; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::int64_t WaitMs() const { return m_waitMs; }

private:
    std::string m_mediaType = kNoAdYet;
    bool m_showing = false;
    std::int64_t m_waitMs = 0;
    int m_width = 0;
    int m_height = 0;
};
