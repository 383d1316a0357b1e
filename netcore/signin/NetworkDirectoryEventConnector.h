#pragma once

#include "netcore/directory/INetworkDirectoryEventHandler.h"
#include "netcore/shared/UiBridge.h"

class INetworkDirectoryFetcher;

// Tells a dialog what the network directory says: the settings are stored
// as the sign-in stores them, a server message and a newer version are shown
// through the bridge, and "must not continue" is posted only when neither the
// message nor the update lets the sign-in go on. Its destruction (the fetch
// is over) posts the fetch-over message. Made as RefCountImpl.
class NetworkDirectoryEventConnector : public INetworkDirectoryEventHandler {
public:
    explicit NetworkDirectoryEventConnector(UiBridge bridge) : m_bridge(std::move(bridge)) {}
    ~NetworkDirectoryEventConnector() override;

    void OnDirectoryFetched(const DirectoryResult& result) override;
    void OnDirectoryFailed(VNCResult result) override;

private:
    UiBridge m_bridge;
};

// Fetches the directory through the core for the window; false without a
// core or when it took no fetch.
[[nodiscard]] bool FetchNetworkDirectoryForWindow(INetworkDirectoryFetcher* core,
                                                  const platform::MessageTargetRef& window);
