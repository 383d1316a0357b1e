#pragma once

#include "core/live/RefCounted.h"
#include "core/threads/ThreadWorkItem.h"

class ICoreProperties;
class INetworkDirectoryEventHandler;

// One fetch of the network directory from the core property
// "NetworkDirectoryURL"; its outcome goes to the handler (if any). Runs on a
// server-pool thread, or directly on the thread that wants the answer.
// Without a core it reads no properties and stores none.
class NetworkDirectoryWorkItem : public ThreadWorkItem {
public:
    NetworkDirectoryWorkItem(ICoreProperties* core, INetworkDirectoryEventHandler* handler);
    void Run() override;

private:
    ICoreProperties* const m_core;
    RefPtr<INetworkDirectoryEventHandler> m_handler;
};
