#pragma once

#include "adbanner/support/HttpTransfer.h"

#include <chrono>
#include <cstdint>

class BannerAdSession;

// What bounds one impression request: a server that does not answer or
// stalls ends it after these.
inline constexpr TransferLimits kImpressionLimits{10, 1, 10, 64u << 10};
// How long release and unload wait for the impressions still being sent:
// the time an impression takes at most when the server stalls.
inline constexpr std::chrono::seconds kImpressionWait{25};

// Reports one showing of the picture: a GET of the session's impression
// address with every "%IMAGE_ID%" replaced by the image id, on a detached
// thread of its own whose answer nobody reads. Nothing for an empty address.
void sendImpression(const BannerAdSession& session, std::int32_t imageId);
