#include "imaging/windows/ModalRunner.h"

#include "core/runtime/CurrentInstance.h"
#include "ui/controls/VadroDlg.h"

int RunModal(CVadroDlg& dialog)
{
    if (IModalRunner* runner = CurrentInstance<IModalRunner>::Get())
        return runner->RunModal(dialog);
    return dialog.exec();
}
