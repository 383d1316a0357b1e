#include "ui/controls/DialogPromptView.h"

#include "core/settings/Prompt.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/NoProfileDlg.h"
#include "ui/controls/OkDlg.h"
#include "ui/controls/OverwriteDlg.h"
#include "ui/controls/SharePrivateDlg.h"
#include "ui/controls/YesNoCancelDlg.h"
#include "ui/controls/YesNoWarnDlg.h"

int CDialogPromptView::Show(const Prompt& prompt, CLiveOption* settings)
{
    const QString text = QString::fromStdString(prompt.Text());
    const char* const key = prompt.key.empty() ? nullptr : prompt.key.c_str();
    switch (prompt.kind) {
    case PromptKind::Notice:
        if (!key) {
            (void)ShowMessageDlgText(prompt.Text(), IDB_MESSAGE_BANNER);
            return kPromptOk;
        }
        return COkDlg(text, key, nullptr, settings, false).exec();
    case PromptKind::Question:
        return CYesNoWarnDlg(prompt.Text(), key, nullptr, settings).DoModal();
    case PromptKind::QuestionWithCancel:
        return CYesNoCancelDlg(text, key, nullptr, settings).exec();
    case PromptKind::Overwrite:
        return COverwriteDlg(nullptr).exec();
    case PromptKind::NoProfile:
        return CNoProfileDlg(nullptr).exec();
    case PromptKind::SharePrivate:
    case PromptKind::SharePublic:
        return CSharePrivateDlg(prompt.kind == PromptKind::SharePrivate, prompt.Text(), key, nullptr, settings).exec();
    }
    return kPromptCancel;
}
