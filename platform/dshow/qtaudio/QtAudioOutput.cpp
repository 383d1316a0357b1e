/*
 * Plays PCM from the audio renderer through a QAudioSink. The installed factory makes a
 * QtAudioOutput for a wave format; its Write pushes bytes into a PcmBuffer on the caller's thread,
 * and the sink pulls them out on a thread of its own, so the buffer's mutex is where the two meet.
 * Start has to run before sound can flow, and Stop first frees a waiting writer, then takes the
 * sink down on its thread.
 */
#include "platform/dshow/qtaudio/QtAudioOutput.h"

#include "platform/dshow/filters/Renderers.h"

#include <QtCore/QIODevice>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QMediaDevices>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// What the renderer wrote and the device has not played yet; the renderer
// waits while it holds more than half a second.
class PcmBuffer : public QIODevice {
public:
    explicit PcmBuffer(std::size_t limit) : m_limit(limit) {}

    // Blocks until the data fits. A block larger than the limit waits for an empty buffer: with a
    // limit of 88201 and a length of 100000, the test holds only at size 0. Without the max such a
    // block would wait until Close. Once closed, data is dropped at once.
    void Push(const BYTE* data, std::size_t length)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_closed || m_bytes.size() + length <= std::max(m_limit, length); });
        if (!m_closed)
            m_bytes.insert(m_bytes.end(), data, data + length);
    }
    // Wakes a blocked Push for good: m_closed is not set back, so later pushes return without
    // storing. Bytes already queued stay readable.
    void Close()
    {
        {
            const std::lock_guard guard(m_mutex);
            m_closed = true;
        }
        m_room.notify_all();
    }
    bool isSequential() const override { return true; }
    // Adds what the base class may hold in its own read buffer to the bytes queued here.
    qint64 bytesAvailable() const override
    {
        const std::lock_guard guard(m_mutex);
        return static_cast<qint64>(m_bytes.size()) + QIODevice::bytesAvailable();
    }

protected:
    // An empty buffer gives 0, not -1, so a pause in the renderer's writing is not reported as an
    // error or an end.
    qint64 readData(char* data, qint64 maxSize) override
    {
        std::size_t count = 0;
        {
            const std::lock_guard guard(m_mutex);
            count = std::min(m_bytes.size(), static_cast<std::size_t>(maxSize));
            std::copy_n(m_bytes.begin(), count, data);
            m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(count));
        }
        m_room.notify_all();
        return static_cast<qint64>(count);
    }
    // The device is read-only to Qt; data enters through Push.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    std::deque<BYTE> m_bytes;
    std::size_t m_limit;
    bool m_closed = false;
};

class QtAudioOutput : public AudioOutput {
public:
    QtAudioOutput(const QAudioDevice& device, const QAudioFormat& format, std::size_t bufferBytes)
        : m_device(device), m_format(format), m_buffer(bufferBytes)
    {
        // Done before the thread starts; calls queued to m_context then run on that thread.
        m_context.moveToThread(&m_thread);
    }
    ~QtAudioOutput() override { Stop(); }

    void Start() override
    {
        // The sink reads through the QIODevice interface, which refuses reads on a device that is
        // not open.
        m_buffer.open(QIODevice::ReadOnly);
        // The thread must be running before the blocking call below, which waits for its event
        // loop to run the lambda. Calling from m_thread itself would deadlock.
        m_thread.start();
        // The sink lives on its own thread, whose event loop serves it.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_sink = new QAudioSink(m_device, m_format);
                m_sink->start(&m_buffer);
            },
            Qt::BlockingQueuedConnection);
    }
    void Write(const BYTE* data, std::size_t length) override { m_buffer.Push(data, length); }
    void Stop() override
    {
        // Covers an output that was not started and a second Stop, such as the destructor's after
        // an explicit one; the blocking call would otherwise wait on a thread with no event loop.
        if (!m_thread.isRunning())
            return;
        m_buffer.Close();
        // The sink is deleted on the thread that made it, and the wait ensures it no longer reads
        // from m_buffer afterwards.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_sink->stop();
                delete m_sink;
                m_sink = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QAudioDevice m_device;
    QAudioFormat m_format;
    PcmBuffer m_buffer;
    QThread m_thread;
    QObject m_context; // lives on m_thread: what runs there is queued to it
    QAudioSink* m_sink = nullptr;
};

} // namespace

void InstallQtAudioOutput()
{
    SetAudioOutputFactory([](const WAVEFORMATEX& wave) -> std::unique_ptr<AudioOutput> {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setSampleRate(static_cast<int>(wave.nSamplesPerSec));
        format.setChannelCount(wave.nChannels);
        // Eight-bit wave data is unsigned; other depths are taken as signed 16-bit.
        format.setSampleFormat(wave.wBitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return nullptr;
        // Half a second of sound, plus one byte so the limit is not zero: 44100 Hz stereo at 16
        // bits has 176400 bytes a second, giving 88201.
        return std::make_unique<QtAudioOutput>(device, format, wave.nAvgBytesPerSec / 2 + 1);
    });
}

} // namespace platform
