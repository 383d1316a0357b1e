/*
 * Runs an upload session in three steps: Start exchanges the ticket for an endpoint, PutItem sends
 * items there over HTTP, and End reports how the session went. Start and End go through the
 * application's message exchange, while PutItem uses the transport directly. Start must succeed
 * before the first PutItem, since it is what fills in the endpoint.
 */
#include "netcore/directory/UploadSessionClient.h"

#include "core/runtime/Log.h"
#include "netcore/directory/CheckServerReply.h"
#include "netcore/directory/FixedBufferSink.h"
#include "netcore/directory/HttpsTransport.h"
#include "netcore/directory/IServerExchange.h"
#include "protocol/UploadSessionMessages.h"

#include <array>

namespace {

// The reply to a PUT is only logged: it keeps what fits and takes the rest
// without storing it, so that a long reply does not fail a stored upload.
class TruncatingSink : public IVNCDataSink {
public:
    TruncatingSink(void* buffer, int capacity) : m_sink(buffer, capacity) {}
    int Write(const void* bytes, int length) override
    {
        (void)m_sink.Write(bytes, length);
        // The full length is reported even when less was stored, because a smaller count would
        // stop the transfer.
        return length;
    }

private:
    // Bounds what is kept; its own count of accepted bytes is dropped on purpose.
    FixedBufferSink m_sink;
};

// Strips line feeds from both ends and leaves those inside. For "\n\nOK\n" first is 2 and the last
// other character is at 3, so 3 - 2 + 1 = 2 characters remain. Text of line feeds alone gives an
// empty string.
std::string TrimLineFeeds(const std::string& text)
{
    const std::size_t first = text.find_first_not_of('\n');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of('\n') - first + 1);
}

} // namespace

UploadSessionClient::UploadSessionClient(const std::string& ticket, IServerExchange& exchange)
    : m_ticket(ticket), m_exchange(exchange)
{
}

UploadSessionClient::~UploadSessionClient() = default;

int UploadSessionClient::Start()
{
    csm::message request;
    request.request = std::make_unique<csm::request>();
    request.request->Add<csm::UploadSessionStart>().Ticket = m_ticket;
    csm::message reply;
    const VNCResult result = m_exchange.Exchange(request, reply);
    if (!CheckServerReply(result, reply))
        return VNC_ServerError;
    // A reply can pass the check and still carry another kind of response; that too counts as a
    // server error, and the endpoint stays unchanged.
    const auto* started = reply.response->Get<csm::UploadSessionStartResponse>();
    if (!started)
        return VNC_ServerError;
    m_endpoint = started->Endpoint;
    return VNC_OK;
}

int UploadSessionClient::End(bool success)
{
    csm::message request;
    request.request = std::make_unique<csm::request>();
    auto& end = request.request->Add<csm::UploadSessionEnd>();
    // The ticket given to the constructor doubles as the session token, here and in the PUT
    // headers.
    end.SessionToken = m_ticket;
    end.CompletionCode = success ? csm::UploadSessionEnd::kSucceeded : csm::UploadSessionEnd::kFailed;
    csm::message reply;
    const VNCResult result = m_exchange.Exchange(request, reply);
    if (!CheckServerReply(result, reply) || !reply.response->Get<csm::UploadSessionEndResponse>())
        return VNC_ServerError;
    return VNC_OK;
}

int UploadSessionClient::PutItem(IVNCDataSource* source, const std::string& itemToken, double* speed)
{
    const HttpHeaders headers{{"X-Vadro-Session-Token", m_ticket}, {"X-Vadro-Item-Token", itemToken}};
    // One byte more than the sink fills, so the text always ends in a zero.
    std::array<char, 2048> buffer{};
    TruncatingSink sink(buffer.data(), static_cast<int>(buffer.size()) - 1);
    const VNCResult result = PutUpload(m_endpoint, source, &sink, nullptr, &headers, speed);
    // Logged before the result is examined, so that a server's explanation of a failed PUT is also
    // kept.
    const std::string body = TrimLineFeeds(buffer.data());
    if (!body.empty())
        PPL_LogPrint(1, "HTTP PUT %s - Response: %s", m_endpoint.c_str(), body.c_str());
    if (result != VNC_OK) {
        PPL_LogPrint(3, "HTTP PUT %s - Error: %s", m_endpoint.c_str(), GetVNCResultName(result).c_str());
        return result;
    }
    return VNC_OK;
}
