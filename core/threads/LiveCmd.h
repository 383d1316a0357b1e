#pragma once

#include <memory>
#include <string>

class CLiveImageDescriptor;
class PPL_Event;

// The cull key of commands that no caller ever removes in bulk.
inline constexpr const char* kNoCullKey = "_NO_CULL_";

// A command run by a dispatcher thread (database, watched-folder and image
// work). The auto-delete flag tells the queue who frees it: set, the queue
// owns it and it is deleted after it ran or was culled; clear, it stays with
// its creator, who reads its results and deletes it. Posting sets the flag
// from how the command is handed over (core/threads/Dispatcher.h).
class CLiveCmd {
public:
    explicit CLiveCmd(std::string cullKey) : m_cullKey(std::move(cullKey)) {}
    virtual ~CLiveCmd() = default;
    CLiveCmd(const CLiveCmd&) = delete;
    CLiveCmd& operator=(const CLiveCmd&) = delete;

    // Runs the command on the dispatcher thread; dispatchers ignore the result.
    [[nodiscard]] virtual int Execute() = 0;

    // Image commands carry the descriptor of the image they produce; other
    // commands have none.
    virtual const CLiveImageDescriptor* GetImageDescriptor() const { return nullptr; }

    int GetAutoDelete() const { return m_autoDelete; }
    void SetAutoDelete(int autoDelete) { m_autoDelete = autoDelete; }
    // The text by which queued commands are removed in bulk.
    const std::string& GetCullKey() const { return m_cullKey; }

private:
    int m_autoDelete = 1;
    std::string m_cullKey;
};

// A command whose creator waits for it and frees it: the dispatcher never
// deletes it.
class CLivePersistentCmd : public CLiveCmd {
public:
    CLivePersistentCmd() : CLiveCmd(kNoCullKey) { SetAutoDelete(0); }
};

// The barrier: sets its event when the dispatcher reaches it, so that a
// caller waiting on the event knows every command queued before it has run.
// It owns the event and closes it when deleted.
class CSignalCmd : public CLivePersistentCmd {
public:
    explicit CSignalCmd(PPL_Event* event);
    ~CSignalCmd() override;

    // 1 when the event was set, 0 without an event or when setting failed.
    [[nodiscard]] int Execute() override;
    PPL_Event* GetEvent() const { return m_event.get(); }

private:
    std::unique_ptr<PPL_Event> m_event;
};
