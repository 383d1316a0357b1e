#include "tests/support/HoldCmd.h"

#include "tests/support/WaitFor.h"

namespace tulk::test {

HoldCmd::HoldCmd()
    : CLiveCmd(kNoCullKey), started(PPL_CreateEvent(true, false)), release(PPL_CreateEvent(true, false))
{
    SetAutoDelete(0);
}

int HoldCmd::Execute()
{
    started->Set();
    release->Wait(kWaitMs);
    return 1;
}

} // namespace tulk::test
