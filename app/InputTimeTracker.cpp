/*
 * Stamps the clock's time on key, mouse, wheel and touch events, kept as a raw tick count so that
 * one atomic carries it between threads.
 */
#include "app/InputTimeTracker.h"

#include <QEvent>

CInputTimeTracker::CInputTimeTracker(Clock& clock) : m_clock(clock), m_last(clock.Now().time_since_epoch().count())
{
}

Clock::TimePoint CInputTimeTracker::LastInputTime() const
{
    return Clock::TimePoint(Clock::Duration(m_last.load()));
}

bool CInputTimeTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        m_last = m_clock.Now().time_since_epoch().count();
        break;
    default:
        break;
    }
    // The base filter returns false, so the input still reaches its receiver.
    return QObject::eventFilter(watched, event);
}
