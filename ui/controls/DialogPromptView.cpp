#include "ui/controls/DialogPromptView.h"

#include "core/settings/Prompt.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/YesNoWarnDlg.h"

int CDialogPromptView::Show(const Prompt& prompt, CLiveOption* settings)
{
    if (prompt.kind == PromptKind::Notice) {
        (void)ShowMessageDlgText(prompt.Text(), IDB_MESSAGE_BANNER);
        return kPromptOk;
    }
    CYesNoWarnDlg dialog(prompt.Text(), prompt.key.empty() ? nullptr : prompt.key.c_str(), nullptr, settings);
    return dialog.DoModal();
}
