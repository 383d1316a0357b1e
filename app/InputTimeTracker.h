#pragma once

#include "app/IdleWatcher.h"

#include <QObject>

#include <atomic>

// The last keyboard or mouse input the application saw, kept by an event
// filter on the application object; read from the idle watcher's thread.
class CInputTimeTracker : public QObject, public IInputTimeSource {
public:
    explicit CInputTimeTracker(Clock& clock = Clock::Real());

    Clock::TimePoint LastInputTime() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Clock& m_clock;
    std::atomic<Clock::TimePoint::rep> m_last;
};
