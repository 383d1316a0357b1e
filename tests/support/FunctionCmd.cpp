/*
 * Wraps a callable as a command whose Execute returns the callable's result.
 */
#include "tests/support/FunctionCmd.h"

namespace tulk::test {

FunctionCmd::FunctionCmd(std::function<int()> body) : CLiveCmd(kNoCullKey), m_body(std::move(body))
{
}

int FunctionCmd::Execute()
{
    return m_body();
}

} // namespace tulk::test
