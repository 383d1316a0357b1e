/*
 * Sends a dialog to the runner currently installed, or to a static one that calls exec, so callers
 * need not know which of the two answers.
 */
#include "imaging/windows/ModalRunner.h"

#include "core/runtime/CurrentInstance.h"
#include "ui/controls/VadroDlg.h"

namespace {

// The program's runner: the dialog's own modal loop.
class ExecModalRunner final : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override { return dialog.exec(); }
};

} // namespace

int RunModal(CVadroDlg& dialog)
{
    static ExecModalRunner exec;
    IModalRunner* const runner = CurrentInstance<IModalRunner>::Get();
    return (runner != nullptr ? *runner : static_cast<IModalRunner&>(exec)).RunModal(dialog);
}
