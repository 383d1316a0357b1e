#pragma once

#include <functional>
#include <string>
#include <vector>

// An ordered start sequence and the stop sequence that takes it down. Each
// start step names the stop step that undoes it (or none); a failed start
// shows its message once and runs, in stop order, exactly the stop steps of
// the start steps that were done, so nothing of a half-started run stays
// up. Every step writes a log line as it runs, so the order can be traced.
class CSessionSteps {
public:
    static constexpr int kNoUndo = -1;
    static constexpr unsigned kNoMessage = 0;

    // Answers the string id of a failed start step's message.
    using ShowMessage = std::function<void(unsigned stringId)>;

    // The stop step's index in the stop sequence.
    int AddStop(std::string name, std::function<void()> run);
    void AddStart(std::string name, unsigned failureMessage, int undoneBy, std::function<bool()> run);

    // A step that answers true from this predicate fails before it runs
    // (the benchmark and tests use it to take each failure path).
    void SetFailureInjection(std::function<bool(const std::string& stepName)> fails);
    // Called around each step with its name and how long it took.
    void SetStepTimer(std::function<void(const std::string& stepName, double seconds)> timer);

    // Runs the start steps; false after the first failure has been shown
    // and undone.
    [[nodiscard]] bool Start(const ShowMessage& showMessage);
    // Runs every stop step in order; each tolerates what was never started.
    void Stop();

private:
    struct StartStep {
        std::string name;
        unsigned failureMessage;
        int undoneBy;
        std::function<bool()> run;
    };
    struct StopStep {
        std::string name;
        std::function<void()> run;
    };

    void RunStop(const StopStep& step);

    std::vector<StartStep> m_start;
    std::vector<StopStep> m_stop;
    std::function<bool(const std::string&)> m_fails;
    std::function<void(const std::string&, double)> m_timer;
};
