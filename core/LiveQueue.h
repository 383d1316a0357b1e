#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class CLiveCmd;
class CLiveImageDescriptor;
class PPL_Event;

// The command queue of a dispatcher, drained by one DispatchThread. The queue
// owns no entry while it is open, except that it deletes auto-delete commands
// it removes by key or refuses. Once closed (by the final drain) it refuses
// every command. Any thread may use it; one mutex serialises every call.
class CLiveQueue {
public:
    explicit CLiveQueue(std::string name);
    // Deletes the auto-delete commands still queued (nobody else can reach
    // them any more), then Clear.
    ~CLiveQueue();
    CLiveQueue(const CLiveQueue&) = delete;
    CLiveQueue& operator=(const CLiveQueue&) = delete;

    // Append (or insert before every queued command) and set the wake event:
    // 1. 0 when the queue is closed or out of memory: the command is then not
    // queued; an auto-delete command is deleted, a kept one stays with its
    // creator.
    [[nodiscard]] int AddTail(CLiveCmd* command);
    [[nodiscard]] int AddHead(CLiveCmd* command);
    // Unlinks and returns the first entry, or null when empty.
    CLiveCmd* RemoveHead();
    std::size_t GetCount() const;
    // Unlinks every non-null entry whose cull key equals key exactly, deleting
    // the auto-delete ones. An empty key removes nothing.
    void RemoveByKey(const std::string& key);
    // 1 when a queued image command carries a descriptor equal to this one.
    int ContainsImageRequest(const CLiveImageDescriptor& descriptor) const;
    // The auto-reset event set on every add; the dispatch thread waits on it.
    PPL_Event* GetEvent() const { return m_wakeEvent.get(); }
    // Unlinks every entry without deleting any, and forgets the wake event:
    // only for a queue whose dispatch thread has ended.
    void Clear();
    // Closes the queue when it is empty: 1 when closed now (or already), 0
    // when commands are still waiting.
    [[nodiscard]] int CloseIfEmpty();
    const std::string& GetName() const { return m_name; }

private:
    [[nodiscard]] int Add(CLiveCmd* command, bool atHead);

    mutable std::mutex m_mutex;
    std::unique_ptr<PPL_Event> m_wakeEvent;
    std::string m_name;
    std::list<CLiveCmd*> m_list;
    bool m_closed = false;
};
