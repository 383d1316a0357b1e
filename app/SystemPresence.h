#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class IPresenceEventHandler;
class QLocalServer;
class QLocalSocket;

// One running instance per user. The instance that holds the lock file owns
// a local socket (readable by the user alone) that is both the sign that it
// runs and its mailbox: another process sends it one message, a u32 tag, a
// u32 length and that many bytes (little-endian numbers), and waits for a
// one-byte answer (1 taken, 0 not). A killed instance's lock goes with it,
// so the next start takes its stale socket over. The answer comes as soon as
// the instance has taken the message, before it acts on it.
class SystemPresence : public QObject {
public:
    static constexpr std::uint32_t kCommandLineTag = 0xD13C05E3;
    static constexpr std::uint32_t kExitRequestTag = 0xA3B1C427;
    static constexpr std::uint32_t kMaxLength = 64 * 1024;
    static constexpr int kTimeLimitMs = 10000;

    // The socket and its lock file live in `folder` (the configuration folder).
    explicit SystemPresence(std::string folder);
    ~SystemPresence() override;
    SystemPresence(const SystemPresence&) = delete;
    SystemPresence& operator=(const SystemPresence&) = delete;

    // False when another instance runs. Otherwise this process becomes the
    // instance and listens (true also when the socket could not be made).
    [[nodiscard]] bool Register();
    void SetHandler(IPresenceEventHandler* handler) { m_handler = handler; }

    // Hands the text to the running instance and waits for its answer, at
    // most the time limit; true once the instance has taken it (it acts on
    // it right after answering).
    [[nodiscard]] bool SendCommandLine(const std::string& commandLine) const;
    // Asks the running instance to end; true once it has accepted.
    [[nodiscard]] bool SendExitRequest() const;

    // What a message does on the receiving side: 1 handled, 0 not.
    int OnMessage(std::uint32_t tag, const std::string& bytes);

private:
    // Whether a handler is set and the message is one it takes, well formed.
    bool Accepts(std::uint32_t tag, const std::string& bytes) const;
    // Hands an accepted message to the handler.
    void Act(std::uint32_t tag, const std::string& bytes);
    [[nodiscard]] bool Send(std::uint32_t tag, const std::string& bytes) const;
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    // The one answer byte; the connection then ends.
    static void Answer(QLocalSocket& socket, char answer);

    std::string m_socketPath;
    std::string m_lockPath;
    int m_lockFd = -1;
    std::unique_ptr<QLocalServer> m_server;
    IPresenceEventHandler* m_handler = nullptr;
};
