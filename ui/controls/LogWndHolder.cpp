#include "ui/controls/LogWndHolder.h"

#include "ui/controls/LogWnd.h"

#include "platform/qt/QtCallQueue.h"

#include <QApplication>
#include <QCoreApplication>


void LogWndBuffer::Append(const std::string& text)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (closed)
        return;
    pending += text;
    // One drain per batch; posting never waits for the UI thread.
    if (!drainPosted && postDrain) {
        drainPosted = true;
        postDrain();
    }
}

void PPL_LogHandler::Write(const char* text, PPL_LogLevel level)
{
    // Built whole before it is added, so lines of two threads never mix.
    m_buffer->Append(PPL_FormatLogLine(text, level));
    if (m_next)
        m_next->Write(text, level);
}

LogWndHolder::LogWndHolder() : m_buffer(std::make_shared<LogWndBuffer>()) {}

LogWndHolder::~LogWndHolder()
{
    Stop();
}

void LogWndHolder::Stop()
{
    // The log may outlive us: give it back the handler it had first.
    if (m_log != nullptr && m_log->Handler().get() == m_handler.get())
        m_log->SetHandler(m_previous.get());
    m_previous = nullptr;
    // Once is enough: the log may be gone by the time the destructor stops
    // a holder that was stopped already.
    m_log = nullptr;
    {
        const std::lock_guard<std::mutex> guard(m_buffer->lock);
        m_buffer->closed = true;
        m_buffer->postDrain = nullptr;
    }
    m_calls.reset();
    m_window.reset();
}

void LogWndHolder::Start(PPL_Log& log)
{
    // Once: the window and its text live until the holder stops. A process
    // without windows (a helper, a run of the logic alone) has none.
    if (m_window || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    m_log = &log;
    m_previous = log.Handler();
    m_handler = RefPtr<ILogOutHandler>::Adopt(new RefCountImpl<PPL_LogHandler>(m_buffer, m_previous));
    log.SetHandler(m_handler.get());
    m_window = std::make_unique<CLogWnd>();
    m_calls = std::make_unique<platform::QtCallQueue>(m_window.get());
    {
        const std::lock_guard<std::mutex> guard(m_buffer->lock);
        m_buffer->closed = false;
        m_buffer->postDrain = [this, calls = m_calls.get()] { (void)calls->Post([this] { Drain(); }); };
    }
    if (this == &GetLogWnd())
        qAddPostRoutine([] { GetLogWnd().Stop(); });
    // What came before the window shows now.
    Drain();
}

void LogWndHolder::Show(bool show)
{
    if (m_window)
        m_window->setVisible(show);
}

void LogWndHolder::Drain()
{
    std::string text;
    {
        const std::lock_guard<std::mutex> guard(m_buffer->lock);
        text.swap(m_buffer->pending);
        m_buffer->drainPosted = false;
    }
    if (m_window && !text.empty())
        m_window->AppendText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

LogWndHolder& GetLogWnd()
{
    static LogWndHolder holder;
    return holder;
}
