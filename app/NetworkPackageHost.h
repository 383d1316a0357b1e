#pragma once

#include "ui/albums/NetworkPackages.h"

#include <string>

// The network content albums' packages, read from their files with the
// package code's own checks.
class CNetworkPackageHost : public INetworkPackages {
public:
    int PayloadType(const std::string& path) override;
    bool RunClickAction(const std::string& path) override;
};
