#pragma once

#include "netcore/directory/NetworkDirectory.h"

#include <string_view>

struct DirectoryResult;

// Reads the directory text into the result and stores the server location,
// the router ping interval and the endpoint table. False, with nothing
// stored, for text that is not a directory or lacks a required part.
[[nodiscard]] bool ParseNetworkDirectory(std::string_view text, DirectoryResult& result);

// Replaces the endpoint table with the directory's endpoints.
void FillEndpointTable(const NetworkDirectory::MessageEndpoints& endpoints);
