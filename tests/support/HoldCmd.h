#pragma once

#include "core/threads/LiveCmd.h"
#include "core/threads/PPL_Event.h"

#include <memory>

namespace tulk::test {

// Holds the worker inside Execute until released, so that a test can line up
// commands while the worker is busy. The hold must not end by itself while a
// slow (sanitized, loaded) test is still lining up, so its bound is far past
// every wait's; a test that ends early lets it go. Its creator keeps it: its
// auto-delete flag is clear.
class HoldCmd : public CLiveCmd {
public:
    HoldCmd();
    ~HoldCmd() override;
    int Execute() override;

    // Set once Execute has begun; set release to let it end.
    const std::unique_ptr<PPL_Event> started;
    const std::unique_ptr<PPL_Event> release;
};

} // namespace tulk::test
