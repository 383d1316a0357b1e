#include "core/threads/LiveQueue.h"

#include "core/threads/LiveCmd.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/threads/PPL_Event.h"

namespace {

// Frees the owned entries of a list that is no longer linked to a queue.
void FreeOwned(const std::list<CLiveCmd*>& entries)
{
    for (CLiveCmd* command : entries) {
        if (command && command->GetAutoDelete())
            delete command;
    }
}

} // namespace

CLiveQueue::CLiveQueue(std::string name)
    : m_wakeEvent(PPL_CreateEvent(false, false)), m_name(std::move(name))
{
}

CLiveQueue::~CLiveQueue()
{
    Clear();
}

bool CLiveQueue::Add(CLiveCmd* command, bool atHead)
{
    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    if (atHead)
        m_list.push_front(command);
    else
        m_list.push_back(command);
    if (m_wakeEvent)
        m_wakeEvent->Set();
    return true;
}

std::unique_ptr<CLiveCmd> CLiveQueue::AddTail(std::unique_ptr<CLiveCmd> command)
{
    if (command)
        command->SetAutoDelete(1);
    if (Add(command.get(), false))
        command.release();
    return command;
}

std::unique_ptr<CLiveCmd> CLiveQueue::AddHead(std::unique_ptr<CLiveCmd> command)
{
    if (command)
        command->SetAutoDelete(1);
    if (Add(command.get(), true))
        command.release();
    return command;
}

bool CLiveQueue::AddTail(CLiveCmd& command)
{
    command.SetAutoDelete(0);
    return Add(&command, false);
}

bool CLiveQueue::AddHead(CLiveCmd& command)
{
    command.SetAutoDelete(0);
    return Add(&command, true);
}

int CLiveQueue::AddTail(CLiveCmd* command)
{
    if (command && command->GetAutoDelete())
        return AddTail(std::unique_ptr<CLiveCmd>(command)) ? 0 : 1;
    return Add(command, false) ? 1 : 0;
}

int CLiveQueue::AddHead(CLiveCmd* command)
{
    if (command && command->GetAutoDelete())
        return AddHead(std::unique_ptr<CLiveCmd>(command)) ? 0 : 1;
    return Add(command, true) ? 1 : 0;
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
            const auto next = std::next(it);
            if (*it && (*it)->GetCullKey() == key)
                removed.splice(removed.end(), m_list, it);
            it = next;
        }
    }
    // Freed outside the mutex: a destructor may post to this queue.
    FreeOwned(removed);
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
    std::list<CLiveCmd*> left;
    std::unique_ptr<PPL_Event> wake;
    {
        const std::lock_guard lock(m_mutex);
        left.swap(m_list);
        wake.swap(m_wakeEvent);
    }
    FreeOwned(left);
}

int CLiveQueue::CloseIfEmpty()
{
    const std::lock_guard lock(m_mutex);
    if (!m_list.empty())
        return 0;
    m_closed = true;
    return 1;
}
