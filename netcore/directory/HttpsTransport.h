#pragma once

#include "protocol/VNCResult.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace csm {
class message;
}
class IDownloadProgressCallback;
class IVNCDataSink;
class IVNCDataSource;

// The HTTP(S) exchanges with the network's servers. Each runs synchronously
// on the calling thread with a handle of the pool, logs one level-3 line when
// it fails, and never logs what it sends.

// The largest reply to a posted message; a longer one fails the exchange.
inline constexpr std::size_t kMaxReplyBytes = 8u * 1024u * 1024u;

// libcurl's result as a VNCResult.
[[nodiscard]] VNCResult MapCurlResult(int curlResult);

// Posts the XML text to the endpoint of the MessageID and reads the reply
// text (up to its first zero byte). VNC_InvalidUrl without an endpoint,
// VNC_ServerError with the reply kept when the status is not 200.
[[nodiscard]] VNCResult SendMessage(const std::string& request, int messageId, std::string& reply);

// Writes the request, posts it and reads the reply into the reply message.
// VNC_InvalidParameter without a MessageID, VNC_SerializationError when
// either document cannot be written or read. An error element in the reply
// is for the caller to judge.
[[nodiscard]] VNCResult ExchangeServerMessage(const csm::message& request, csm::message& reply);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// PUTs the source's bytes to the URL; the reply body goes to the sink (or is
// dropped without one). The speed, when asked for, is set also on failure.
[[nodiscard]] VNCResult PutUpload(const std::string& url, IVNCDataSource* source, IVNCDataSink* sink,
                                  IDownloadProgressCallback* progress, const HttpHeaders* headers,
                                  double* uploadSpeed);

// GETs the URL into the sink, without an overall time limit;
// VNC_InvalidParameter without a sink.
[[nodiscard]] VNCResult UrlDownload(const std::string& url, IVNCDataSink* sink, IDownloadProgressCallback* progress);
