#include "netcore/signin/NetworkDirectoryEventConnector.h"

#include "netcore/directory/DirectoryResult.h"
#include "netcore/signin/DirectorySettings.h"
#include "netcore/directory/INetworkDirectoryFetcher.h"

NetworkDirectoryEventConnector::~NetworkDirectoryEventConnector()
{
    m_bridge.PostFetchOver();
}

void NetworkDirectoryEventConnector::OnDirectoryFetched(const DirectoryResult& result)
{
    std::string updateUrl;
    const int kind = ApplyDirectorySettings(result, updateUrl);
    // Both the server message and the version must allow the sign-in.
    bool messageAllows = true;
    if (!result.ServerMessageText.empty()) {
        m_bridge.PostServerMessage(result.ServerMessageText, result.ContinueAfterMessage);
        messageAllows = result.ContinueAfterMessage;
    }
    bool updateAllows = true;
    if (kind != 0) {
        const bool required = kind == 2;
        const bool started = m_bridge.AskUpdate(required, updateUrl);
        updateAllows = !required && !started;
    }
    if (!messageAllows || !updateAllows)
        m_bridge.PostCannotContinue();
}

void NetworkDirectoryEventConnector::OnDirectoryFailed(VNCResult)
{
    // A failed fetch changes nothing: the window learns the fetch is over when
    // the connector goes, and the sign-in keeps the settings it has.
}

bool FetchNetworkDirectoryForWindow(INetworkDirectoryFetcher* core, const platform::MessageTargetRef& window)
{
    const auto connector = MakeRefCounted<NetworkDirectoryEventConnector>(UiBridge(window));
    return core != nullptr && core->FetchNetworkDirectory(connector.get()) == VNC_OK;
}
