/*
 * Passes command pointers from posting threads to a consumer through a mutex-guarded list. Both
 * public add calls go through Add, which links the pointer and signals the wake event, while
 * RemoveHead hands the front pointer to its caller, so tail additions come out in order and head
 * additions overtake them. Commands are deleted with the mutex released, because a command's
 * destructor can call back into the queue.
 */
#include "core/LiveQueue.h"

#include "core/LiveCmd.h"
#include "core/LiveImageDescriptor.h"
#include "core/PPL_Event.h"

#include <new>

// The event starts unset, so a wait before the first add blocks.
CLiveQueue::CLiveQueue(std::string name)
    : m_wakeEvent(PPL_CreateEvent(false, false)), m_name(std::move(name))
{
}

CLiveQueue::~CLiveQueue()
{
    std::list<CLiveCmd*> left;
    {
        // Swapping empties the shared list in one step, so the loop below works on a private list.
        const std::lock_guard lock(m_mutex);
        left.swap(m_list);
    }
    for (CLiveCmd* command : left) {
        if (command && command->GetAutoDelete())
            delete command;
    }
    Clear();
}

int CLiveQueue::Add(CLiveCmd* command, bool atHead)
{
    bool queued = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_closed) {
            try {
                if (atHead)
                    m_list.push_front(command);
                else
                    m_list.push_back(command);
                queued = true;
            } catch (const std::bad_alloc&) {
            }
        }
        // Set while the mutex is held, so Clear cannot destroy the event between the test and the
        // call.
        if (queued && m_wakeEvent)
            m_wakeEvent->Set();
    }
    if (queued)
        return 1;
    // Nothing would ever run or free a refused command that was handed over.
    if (command && command->GetAutoDelete())
        delete command;
    return 0;
}

int CLiveQueue::AddTail(CLiveCmd* command)
{
    return Add(command, false);
}

int CLiveQueue::AddHead(CLiveCmd* command)
{
    return Add(command, true);
}

CLiveCmd* CLiveQueue::RemoveHead()
{
    const std::lock_guard lock(m_mutex);
    if (m_list.empty())
        return nullptr;
    CLiveCmd* command = m_list.front();
    m_list.pop_front();
    return command;
}

std::size_t CLiveQueue::GetCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_list.size();
}

void CLiveQueue::RemoveByKey(const std::string& key)
{
    if (key.empty())
        return;
    std::list<CLiveCmd*> removed;
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_list.begin(); it != m_list.end();) {
            if (*it && (*it)->GetCullKey() == key) {
                // Taken before the splice, since afterwards the iterator walks the removed list.
                // Splicing relinks the node without allocating, so it cannot fail halfway.
                auto next = std::next(it);
                removed.splice(removed.end(), m_list, it);
                it = next;
            } else {
                ++it;
            }
        }
    }
    // Deleted outside the mutex: a destructor may post to this queue.
    for (CLiveCmd* command : removed) {
        if (command->GetAutoDelete())
            delete command;
    }
}

int CLiveQueue::ContainsImageRequest(const CLiveImageDescriptor& descriptor) const
{
    const std::lock_guard lock(m_mutex);
    for (const CLiveCmd* command : m_list) {
        if (!command)
            continue;
        if (const CLiveImageDescriptor* queued = command->GetImageDescriptor(); queued && *queued == descriptor)
            return 1;
    }
    return 0;
}

void CLiveQueue::Clear()
{
    const std::lock_guard lock(m_mutex);
    m_list.clear();
    m_wakeEvent.reset();
}

int CLiveQueue::CloseIfEmpty()
{
    const std::lock_guard lock(m_mutex);
    // Test and close share one lock, so no add can slip in between and be stranded.
    if (!m_list.empty())
        return 0;
    m_closed = true;
    return 1;
}
