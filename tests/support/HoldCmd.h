#pragma once

#include "core/threads/LiveCmd.h"
#include "core/threads/PPL_Event.h"

#include <memory>

namespace tulk::test {

// Holds the worker inside Execute until released (or kWaitMs passed), so
// that a test can line up commands while the worker is busy. Its creator
// keeps it: its auto-delete flag is clear.
class HoldCmd : public CLiveCmd {
public:
    HoldCmd();
    int Execute() override;

    // Set once Execute has begun; set release to let it end.
    const std::unique_ptr<PPL_Event> started;
    const std::unique_ptr<PPL_Event> release;
};

} // namespace tulk::test
