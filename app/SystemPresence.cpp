#include "app/SystemPresence.h"

#include "app/PresenceEventHandler.h"
#include "core/threads/Clock.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kHeaderSize = 8;
constexpr int kRetryMs = 50;

void PutU32(QByteArray& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t GetU32(const QByteArray& in, int offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(in[offset + i]);
    return value;
}

int RemainingMs(Clock::TimePoint deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::Real().Now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

} // namespace

SystemPresence::SystemPresence(std::string folder)
    : m_socketPath(folder + "/VaDRO2"), m_lockPath(folder + "/VaDRO2.lock")
{
}

SystemPresence::~SystemPresence()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // lets the lock go after the socket is gone
}

bool SystemPresence::Register()
{
    if (m_lockFd >= 0)
        return true;
    // The first start on an account may come before anything made the folder.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_lockPath).parent_path(), error);
    const int fd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // no way to tell: run as the one instance
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    // Whatever socket file is left belongs to an instance that is gone.
    QLocalServer::removeServer(QString::fromStdString(m_socketPath));
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, this, &SystemPresence::OnNewConnection);
    if (!m_server->listen(QString::fromStdString(m_socketPath)))
        m_server.reset();
    return true;
}

bool SystemPresence::SendCommandLine(const std::string& commandLine) const
{
    std::string bytes = commandLine;
    bytes.push_back('\0');
    return Send(kCommandLineTag, bytes);
}

bool SystemPresence::SendExitRequest() const
{
    return Send(kExitRequestTag, {});
}

bool SystemPresence::Send(std::uint32_t tag, const std::string& bytes) const
{
    if (bytes.size() > kMaxLength)
        return false;
    const Clock::TimePoint deadline = Clock::Real().Deadline(std::chrono::milliseconds(kTimeLimitMs));
    QLocalSocket socket;
    // The instance may hold the lock but not listen yet: try until the limit.
    for (;;) {
        socket.connectToServer(QString::fromStdString(m_socketPath));
        if (socket.waitForConnected(RemainingMs(deadline)))
            break;
        if (RemainingMs(deadline) <= kRetryMs)
            return false;
        socket.abort();
        Clock::Real().SleepFor(std::chrono::milliseconds(kRetryMs));
    }
    QByteArray message;
    PutU32(message, tag);
    PutU32(message, static_cast<std::uint32_t>(bytes.size()));
    message.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(RemainingMs(deadline)))
            return false;
    while (socket.bytesAvailable() < 1)
        if (RemainingMs(deadline) == 0 || !socket.waitForReadyRead(RemainingMs(deadline)))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == 1;
}

void SystemPresence::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // A sender that stalls does not hold its connection for ever.
        QTimer::singleShot(kTimeLimitMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void SystemPresence::OnReadyRead(QLocalSocket* socket)
{
    if (socket->property("answered").toBool() || socket->bytesAvailable() < kHeaderSize)
        return;
    const QByteArray header = socket->peek(kHeaderSize);
    const std::uint32_t tag = GetU32(header, 0);
    const std::uint32_t length = GetU32(header, 4);
    char answer = 0;
    if (length <= kMaxLength) {
        if (socket->bytesAvailable() < kHeaderSize + static_cast<qint64>(length))
            return;
        socket->read(kHeaderSize);
        const QByteArray bytes = socket->read(length);
        socket->setProperty("answered", true);
        // Acted on from the event loop, not inside the socket's own signal:
        // acting may run a dialog's loop, in which the connection can time
        // out and be deleted. The sender is answered before the act, once the
        // message is known good: a folder opens the scan's dialogs, which
        // stay as long as the member likes, and the sender only waits to exit.
        QTimer::singleShot(0, this, [this, alive = QPointer<QLocalSocket>(socket), tag, text = bytes.toStdString()] {
            const bool accepted = Accepts(tag, text);
            if (alive)
                Answer(*alive, accepted ? 1 : 0);
            if (accepted)
                Act(tag, text);
        });
        return;
    }
    socket->setProperty("answered", true);
    Answer(*socket, answer);
}

void SystemPresence::Answer(QLocalSocket& socket, char answer)
{
    socket.putChar(answer);
    socket.flush();
    socket.disconnectFromServer();
}

int SystemPresence::OnMessage(std::uint32_t tag, const std::string& bytes)
{
    if (!Accepts(tag, bytes))
        return 0;
    Act(tag, bytes);
    return 1;
}

bool SystemPresence::Accepts(std::uint32_t tag, const std::string& bytes) const
{
    if (!m_handler)
        return false;
    // A command line must end within the bytes sent.
    if (tag == kCommandLineTag)
        return !bytes.empty() && bytes.back() == '\0';
    return tag == kExitRequestTag;
}

void SystemPresence::Act(std::uint32_t tag, const std::string& bytes)
{
    // The handler may have gone while the answer went out.
    if (!m_handler)
        return;
    if (tag == kCommandLineTag)
        m_handler->OnCommandLine(bytes.c_str());
    else if (tag == kExitRequestTag)
        m_handler->OnExitRequest();
}
