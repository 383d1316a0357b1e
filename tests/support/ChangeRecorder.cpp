#include "tests/support/ChangeRecorder.h"

#include "core/ArgList.h"
#include "core/EventDelivery.h"
#include "core/LiveCollection.h"
#include "core/LiveEvent.h"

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
