#pragma once

#include "netcore/directory/NetworkDirectory.h"

#include <string_view>

class ICoreProperties;
struct DirectoryResult;

// Reads the directory text into the result and stores the endpoint table,
// and the server location and the router ping interval among the core's
// properties (none without a core). False, with nothing stored, for text
// that is not a directory or lacks a required part.
[[nodiscard]] bool ParseNetworkDirectory(std::string_view text, DirectoryResult& result, ICoreProperties* core);

// Replaces the endpoint table with the directory's endpoints.
void FillEndpointTable(const NetworkDirectory::MessageEndpoints& endpoints);
