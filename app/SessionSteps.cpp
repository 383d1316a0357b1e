/*
 * Runs the start steps in the order they were added and marks, for each one done, the stop step
 * that undoes it. A failure runs the marked stop steps; a full Stop runs them all. Both go in the
 * order of the AddStop calls and not in reverse start order, so stop steps must be added in the
 * order of the teardown.
 */
#include "app/SessionSteps.h"

#include "core/runtime/Log.h"

#include <chrono>
#include <cstddef>
#include <utility>

int CSessionSteps::AddStop(std::string name, std::function<void()> run)
{
    m_stop.push_back({std::move(name), std::move(run)});
    // AddStart takes this index as undoneBy, so a stop step has to be added before the start steps
    // that name it.
    return static_cast<int>(m_stop.size()) - 1;
}

void CSessionSteps::AddStart(std::string name, unsigned failureMessage, int undoneBy, std::function<bool()> run)
{
    m_start.push_back({std::move(name), failureMessage, undoneBy, std::move(run)});
}

void CSessionSteps::SetFailureInjection(std::function<bool(const std::string&)> fails)
{
    m_fails = std::move(fails);
}

void CSessionSteps::SetStepTimer(std::function<void(const std::string&, double)> timer)
{
    m_timer = std::move(timer);
}

bool CSessionSteps::Start(const ShowMessage& showMessage)
{
    // One flag for each stop step, so one shared by several start steps still runs once.
    std::vector<bool> undo(m_stop.size(), false);
    for (const StartStep& step : m_start) {
        PPL_LogPrint(1, "Session start: %s", step.name.c_str());
        const auto began = std::chrono::steady_clock::now();
        // An injected failure skips run altogether, yet is timed and undone like a real one.
        const bool done = !(m_fails && m_fails(step.name)) && step.run();
        if (m_timer)
            m_timer(step.name, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        if (done) {
            if (step.undoneBy != kNoUndo)
                undo[static_cast<std::size_t>(step.undoneBy)] = true;
            continue;
        }
        PPL_LogPrint(2, "Session start failed at: %s", step.name.c_str());
        if (step.failureMessage != kNoMessage && showMessage)
            showMessage(step.failureMessage);
        // The failed step marks nothing, so it must clear up its own partial work. If the steps
        // done named stops 2 and 0, stop 0 runs first, then 2.
        for (std::size_t i = 0; i < m_stop.size(); ++i)
            if (undo[i])
                RunStop(m_stop[i]);
        return false;
    }
    return true;
}

void CSessionSteps::Stop()
{
    for (const StopStep& step : m_stop)
        RunStop(step);
}

void CSessionSteps::RunStop(const StopStep& step)
{
    PPL_LogPrint(1, "Session stop: %s", step.name.c_str());
    const auto began = std::chrono::steady_clock::now();
    step.run();
    if (m_timer)
        m_timer(step.name, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}
