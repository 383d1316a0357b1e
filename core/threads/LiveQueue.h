#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CLiveCmd;
class CLiveImageDescriptor;
class PPL_Event;

// The command queue of a dispatcher, drained by one DispatchThread. Each
// entry is either owned by the queue (handed over as a unique_ptr; its
// auto-delete flag is set, and whoever runs, culls or drops it frees it) or
// borrowed (handed over by reference; its flag is clear and it stays with its
// creator). Once closed (by the final drain) the queue refuses every command.
// Any thread may use it; one mutex serialises every call.
class CLiveQueue {
public:
    explicit CLiveQueue(std::string name);
    // Clear: frees the owned commands still queued (nobody else can reach
    // them any more) and forgets the borrowed ones.
    ~CLiveQueue();
    CLiveQueue(const CLiveQueue&) = delete;
    CLiveQueue& operator=(const CLiveQueue&) = delete;

    // Append (or insert before every queued command) and set the wake event.
    // The queue owns the command from then on: null when queued; the command
    // comes back, untouched, when the queue is closed.
    [[nodiscard]] std::unique_ptr<CLiveCmd> AddTail(std::unique_ptr<CLiveCmd> command);
    [[nodiscard]] std::unique_ptr<CLiveCmd> AddHead(std::unique_ptr<CLiveCmd> command);
    // The same for a command its creator keeps: it must stay alive until it
    // has run or was culled. False when the queue is closed.
    [[nodiscard]] bool AddTail(CLiveCmd& command);
    [[nodiscard]] bool AddHead(CLiveCmd& command);
    // Right behind the last command the calling thread queued and that still
    // waits, else before every queued command: a thread's work keeps its
    // order, and goes before every other thread's. False when closed.
    [[nodiscard]] bool AddAfterOwn(CLiveCmd& command);
    // For raw pointers: an auto-delete command goes in as owned (and is
    // freed when refused), any other as borrowed; a null entry is queued and
    // skipped by the worker. 1 when queued, 0 when the queue is closed.
    int AddTail(CLiveCmd* command);
    int AddHead(CLiveCmd* command);

    // Unlinks and returns the first entry, or null when empty. The caller
    // frees it when its auto-delete flag is set.
    CLiveCmd* RemoveHead();
    std::size_t GetCount() const;
    // Unlinks every non-null entry whose cull key equals key exactly, freeing
    // the owned ones. An empty key removes nothing.
    void RemoveByKey(const std::string& key);
    // 1 when a queued image command carries a descriptor equal to this one.
    int ContainsImageRequest(const CLiveImageDescriptor& descriptor) const;
    // The auto-reset event set on every add; the dispatch thread waits on it.
    PPL_Event* GetEvent() const { return m_wakeEvent.get(); }
    // Drops every entry (freeing the owned ones) and forgets the wake event:
    // only for a queue whose dispatch thread has ended.
    void Clear();
    // Closes the queue when it is empty: 1 when closed now (or already), 0
    // when commands are still waiting.
    [[nodiscard]] int CloseIfEmpty();
    const std::string& GetName() const { return m_name; }

private:
    enum class Place { Head, Tail, AfterOwn };
    // A queued command and the thread that queued it.
    struct Entry {
        CLiveCmd* command;
        std::thread::id poster;
    };

    bool Add(CLiveCmd* command, Place place);
    static void FreeOwned(const std::list<Entry>& entries);

    mutable std::mutex m_mutex;
    std::unique_ptr<PPL_Event> m_wakeEvent;
    const std::string m_name;
    std::list<Entry> m_list;
    bool m_closed = false;
};
