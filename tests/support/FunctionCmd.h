#pragma once

#include "core/threads/LiveCmd.h"

#include <functional>

namespace tulk::test {

// Runs a function on the dispatcher thread.
class FunctionCmd : public CLiveCmd {
public:
    explicit FunctionCmd(std::function<int()> body);
    int Execute() override;

private:
    std::function<int()> m_body;
};

} // namespace tulk::test
