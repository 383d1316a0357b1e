#pragma once

#include "imaging/windows/ModalRunner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/VadroDlg.h"

#include <deque>
#include <functional>
#include <utility>

namespace tulk::test {

// Stands in for the user at each modal dialog in turn: a step gets the
// opened dialog and answers its result; with no step left the user cancels.
class ModalSteps : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        dialog.InitDialog();
        if (steps.empty())
            return IDCANCEL;
        const auto step = std::move(steps.front());
        steps.pop_front();
        return step(dialog);
    }
    std::deque<std::function<int(CVadroDlg&)>> steps;
};

} // namespace tulk::test
