/*
 * Runs a target's operation on a std::thread and turns an escaping exception into a call of the
 * target's error sink. Starting again first joins the previous thread, so one object drives one
 * thread at a time.
 */
#include "update/session/CallThread.h"

#include "adbanner/support/ZepaException.h"
#include "update/session/CallTarget.h"

CallThread::CallThread(CallTarget* target, void* argument)
    : m_target(target)
    , m_argument(argument)
{
}

CallThread::~CallThread()
{
    // Destroying a joinable std::thread ends the process, and a thread cannot join itself, so it
    // is detached here.
    if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    join();
}

void CallThread::join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CallThread::run(CallTarget* target, void* argument)
{
    // The previous operation must end before its target and argument are replaced.
    join();
    m_target = target;
    m_argument = argument;
    start();
}

void CallThread::start()
{
    join();
    m_thread = std::thread([this] { execute(); });
}

void CallThread::execute()
{
    try {
        m_target->execute(m_argument);
    } catch (ZepaException* error) {
        m_target->errorSink(error);
    } catch (...) {
        try {
            m_target->errorSink(new ZepaException("errorStop", "unknownSystemExceptionType", "CallThread::execute()"));
        } catch (...) {
            // No memory even for the report: the thread still ends normally.
        }
    }
}
