#include "tests/support/HoldCmd.h"

namespace tulk::test {

namespace {
// Only a hung test reaches it; ctest ends a test after ten minutes.
constexpr int kHoldMs = 5 * 60 * 1000;
} // namespace

HoldCmd::HoldCmd()
    : CLiveCmd(kNoCullKey), started(PPL_CreateEvent(true, false)), release(PPL_CreateEvent(true, false))
{
    SetAutoDelete(0);
}

HoldCmd::~HoldCmd()
{
    release->Set();
}

int HoldCmd::Execute()
{
    started->Set();
    release->Wait(kHoldMs);
    return 1;
}

} // namespace tulk::test
