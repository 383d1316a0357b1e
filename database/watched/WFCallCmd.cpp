/*
 * Runs a stored function and returns its answer, also posting it to a receiver when the second
 * constructor supplied one.
 */
#include "database/watched/WFCallCmd.h"

#include <utility>

CWFCallCmd::CWFCallCmd(std::function<int()> work) : CLiveCmd(kNoCullKey), m_work(std::move(work)) {}

CWFCallCmd::CWFCallCmd(std::function<int()> work, DbCallPoster post, std::function<void(int)> done)
    : CLiveCmd(kNoCullKey),
      m_work(std::move(work)),
      m_post(std::move(post)),
      m_done(std::make_shared<std::function<void(int)>>(std::move(done)))
{
}

int CWFCallCmd::Execute()
{
    const int answer = m_work ? m_work() : 0;
    if (!m_post || !m_done)
        return answer;
    // The posted call shares ownership of the callback, which therefore survives this command.
    return m_post([done = m_done, answer] { (*done)(answer); }) ? answer : 0;
}
