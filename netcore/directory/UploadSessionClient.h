#pragma once

#include <string>

class IServerExchange;
class IVNCDataSource;

// One hosted upload session: opened with the ticket an earlier reply issued,
// one PUT per item to the endpoint the server names, closed with a success
// or failure code. Used by one thread at a time; every call blocks.
class UploadSessionClient {
public:
    // The exchange is the application's blocking server exchange; it must
    // outlive the client.
    UploadSessionClient(const std::string& ticket, IServerExchange& exchange);
    ~UploadSessionClient();
    UploadSessionClient(const UploadSessionClient&) = delete;
    UploadSessionClient& operator=(const UploadSessionClient&) = delete;

    // 0 when the session is open and its endpoint known, else VNC_ServerError.
    [[nodiscard]] int Start();
    // The transport's result of putting the source's bytes; the speed (may
    // be null) gets the upload's bytes per second.
    [[nodiscard]] int PutItem(IVNCDataSource* source, const std::string& itemToken, double* speed);
    // 0 when the server acknowledged the end, else VNC_ServerError.
    [[nodiscard]] int End(bool success);

    const std::string& GetEndpoint() const { return m_endpoint; }

private:
    std::string m_ticket;
    std::string m_endpoint;
    IServerExchange& m_exchange;
};
