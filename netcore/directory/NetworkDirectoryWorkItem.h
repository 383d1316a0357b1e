#pragma once

#include "core/live/RefCounted.h"
#include "core/threads/ThreadWorkItem.h"

class INetworkDirectoryEventHandler;

// One fetch of the network directory from the core property
// "NetworkDirectoryURL"; its outcome goes to the handler (if any). Runs on a
// server-pool thread, or directly on the thread that wants the answer.
class NetworkDirectoryWorkItem : public ThreadWorkItem {
public:
    explicit NetworkDirectoryWorkItem(INetworkDirectoryEventHandler* handler);
    void Run() override;

private:
    RefPtr<INetworkDirectoryEventHandler> m_handler;
};
