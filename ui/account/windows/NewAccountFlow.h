#pragma once

#include <string>

class CLiveOption;
class INetworkDirectoryFetcher;

// Registers a new account with the server, or adds one the member already
// has, and writes it as a local account. True with the account's GUID;
// false when the member cancelled, the network directory stopped the flow,
// or the account could not be written (the member is told). The Global
// settings name the member who sent an invitation, if any. The server
// dialogs fetch the network directory through `directory`, the running
// network core's fetcher (null while no core runs).
[[nodiscard]] bool RunNewAccountFlow(std::string& clientGuid, CLiveOption& globalSettings,
                                     INetworkDirectoryFetcher* directory);
