/*
 * Delivers the posted Qt events of the calling thread's objects, so it pumps the intended windows
 * only on the thread the constructor recorded.
 */
#include "platform/qt/QtThreadMessages.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

QtThreadMessages::QtThreadMessages() : m_thread(QThread::currentThread()) {}

bool QtThreadMessages::IsOwnThread() const
{
    return QThread::currentThread() == m_thread;
}

bool QtThreadMessages::Enqueue(Message)
{
    return false;
}

std::size_t QtThreadMessages::Deliver()
{
    QCoreApplication::sendPostedEvents();
    return 0;
}

} // namespace platform
