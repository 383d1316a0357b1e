#pragma once

#include <string>

class CLiveImageDescriptor;

// A command run by a dispatcher thread (database, watched-folder and image
// work). A command with the auto-delete flag set belongs to the dispatcher
// once posted and is deleted after it ran; with the flag clear it stays with
// its creator, who reads its results and deletes it.
class CLiveCmd {
public:
    explicit CLiveCmd(std::string cullKey) : m_cullKey(std::move(cullKey)) {}
    virtual ~CLiveCmd() = default;
    CLiveCmd(const CLiveCmd&) = delete;
    CLiveCmd& operator=(const CLiveCmd&) = delete;

    // Runs the command on the dispatcher thread; dispatchers ignore the result.
    virtual int Execute() = 0;

    // Image commands answer whether they produce the image the descriptor
    // names; other commands never do.
    virtual bool MatchesImageRequest(const CLiveImageDescriptor& /*descriptor*/) const { return false; }

    int GetAutoDelete() const { return m_autoDelete; }
    void SetAutoDelete(int autoDelete) { m_autoDelete = autoDelete; }
    // The text by which queued commands are removed in bulk.
    const std::string& GetCullKey() const { return m_cullKey; }

private:
    int m_autoDelete = 1;
    std::string m_cullKey;
};
