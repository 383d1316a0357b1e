#pragma once

#include "app/services/NetworkCoreSource.h"

namespace tulk::test {

// The network core source of a test that runs no core: never one.
class NoNetworkCore : public INetworkCoreSource {
public:
    VadroNetCore* Core() const override { return nullptr; }
};

} // namespace tulk::test
