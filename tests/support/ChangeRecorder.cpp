/*
 * Gathers what a collection's change event posts to a queue window, which is subscribed in the
 * constructor and unsubscribed before the event reference is given back.
 */
#include "tests/support/ChangeRecorder.h"

#include "core/live/ArgList.h"
#include "core/live/EventDelivery.h"
#include "core/live/LiveCollection.h"
#include "core/live/LiveEvent.h"

#include <chrono>

namespace tulk::test {

ChangeRecorder::ChangeRecorder(CLiveCollection& collection)
{
    collection.GetEvent(&m_event);
    m_cookie = m_event->SubscribeWindow(m_window, 1);
}

ChangeRecorder::~ChangeRecorder()
{
    m_event->Unsubscribe(m_cookie);
    m_event->Release();
}

ChangeLists ChangeRecorder::Take()
{
    ChangeLists lists;
    // A zero wait takes only messages already queued; the first empty answer ends the loop.
    while (auto message = m_window->Wait(std::chrono::milliseconds(0))) {
        ArgList* args = EventDelivery(*message).PopArgs();
        if (!args)
            continue;
        lists.emplace_back(args->begin(), args->end());
        args->Release();
    }
    return lists;
}

} // namespace tulk::test
