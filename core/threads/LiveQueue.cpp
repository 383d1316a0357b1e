/*
 * Holds commands in a linked list between the threads that post them and the thread that runs
 * them. The public adders set or read the auto-delete flag, then go through Add, which links the
 * entry and sets the wake event under one hold of the mutex. RemoveByKey and Clear move entries to
 * a local list and free them after unlocking. CloseIfEmpty makes later adds fail.
 */
#include "core/threads/LiveQueue.h"

#include "core/threads/LiveCmd.h"
#include "core/live/LiveImageDescriptor.h"
#include "core/threads/PPL_Event.h"

#include <algorithm>

// Frees the owned entries of a list that is no longer linked to a queue.
void CLiveQueue::FreeOwned(const std::list<Entry>& entries)
{
    for (const Entry& entry : entries) {
        if (entry.command && entry.command->GetAutoDelete())
            delete entry.command;
    }
}

CLiveQueue::CLiveQueue(std::string name)
    : m_wakeEvent(PPL_CreateEvent(false, false)), m_name(std::move(name))
{
}

CLiveQueue::~CLiveQueue()
{
    Clear();
}

bool CLiveQueue::Add(CLiveCmd* command, Place place)
{
    const std::thread::id me = std::this_thread::get_id();
    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    switch (place) {
    case Place::Head:
        m_list.push_front({command, me});
        break;
    case Place::Tail:
        m_list.push_back({command, me});
        break;
    case Place::AfterOwn: {
        const auto own = std::find_if(m_list.rbegin(), m_list.rend(), [me](const Entry& entry) {
            return entry.poster == me;
        });
        // base() of a reverse iterator is the position just after the match: with A1 B1 A2 B2
        // queued, a post by thread A lands between A2 and B2. Without a match own is rend(), whose
        // base() is begin(), so the command goes to the head.
        m_list.insert(own.base(), {command, me});
        break;
    }
    }
    // Set while the mutex is held, because Clear takes the event away under the same mutex.
    if (m_wakeEvent)
        m_wakeEvent->Set();
    return true;
}

std::unique_ptr<CLiveCmd> CLiveQueue::AddTail(std::unique_ptr<CLiveCmd> command)
{
    if (command)
        command->SetAutoDelete(1);
    // The dispatcher may already have run and freed the command by now, so release() just drops
    // the pointer without touching the object.
    if (Add(command.get(), Place::Tail))
        command.release();
    return command;
}

std::unique_ptr<CLiveCmd> CLiveQueue::AddHead(std::unique_ptr<CLiveCmd> command)
{
    if (command)
        command->SetAutoDelete(1);
    if (Add(command.get(), Place::Head))
        command.release();
    return command;
}

bool CLiveQueue::AddTail(CLiveCmd& command)
{
    command.SetAutoDelete(0);
    return Add(&command, Place::Tail);
}

bool CLiveQueue::AddHead(CLiveCmd& command)
{
    command.SetAutoDelete(0);
    return Add(&command, Place::Head);
}

bool CLiveQueue::AddAfterOwn(CLiveCmd& command)
{
    command.SetAutoDelete(0);
    return Add(&command, Place::AfterOwn);
}

int CLiveQueue::AddTail(CLiveCmd* command)
{
    // The owning overload returns null on success, hence null gives 1; a refused command is
    // deleted with the returned temporary.
    if (command && command->GetAutoDelete())
        return AddTail(std::unique_ptr<CLiveCmd>(command)) ? 0 : 1;
    return Add(command, Place::Tail) ? 1 : 0;
}

int CLiveQueue::AddHead(CLiveCmd* command)
{
    if (command && command->GetAutoDelete())
        return AddHead(std::unique_ptr<CLiveCmd>(command)) ? 0 : 1;
    return Add(command, Place::Head) ? 1 : 0;
}

CLiveCmd* CLiveQueue::RemoveHead()
{
    const std::lock_guard lock(m_mutex);
    if (m_list.empty())
        return nullptr;
    CLiveCmd* command = m_list.front().command;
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
    std::list<Entry> removed;
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_list.begin(); it != m_list.end();) {
            // Taken before the splice, which relinks the node into removed, so it would no longer
            // lead on through m_list.
            const auto next = std::next(it);
            if (it->command && it->command->GetCullKey() == key)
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
    for (const Entry& entry : m_list) {
        const CLiveCmd* const command = entry.command;
        if (!command)
            continue;
        if (const CLiveImageDescriptor* queued = command->GetImageDescriptor(); queued && *queued == descriptor)
            return 1;
    }
    return 0;
}

void CLiveQueue::Clear()
{
    std::list<Entry> left;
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
    // The emptiness test and the close share one hold of the mutex, so no Add can slip a command
    // in between.
    m_closed = true;
    return 1;
}
