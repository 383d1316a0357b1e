/*
 * Turns a prompt into one of the program's dialogs and hands back the answer. Show chooses the
 * dialog by the prompt's kind and looks up the parent anew on each call, so the dialog opens over
 * the window in use at that moment.
 */
#include "ui/controls/DialogPromptView.h"

#include "core/settings/Prompt.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/NoProfileDlg.h"
#include "ui/controls/OkDlg.h"
#include "ui/controls/OverwriteDlg.h"
#include "ui/controls/SharePrivateDlg.h"
#include "ui/controls/YesNoCancelDlg.h"
#include "ui/controls/YesNoWarnDlg.h"

#include <QApplication>

void CDialogPromptView::SetMainWindow(QWidget* window)
{
    m_mainWindow = window;
}

QWidget* CDialogPromptView::ParentWindow() const
{
    // An open modal dialog blocks the windows behind it, so a prompt parented to one of those
    // could end up beneath it.
    if (QWidget* const modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* const active = QApplication::activeWindow())
        return active;
    // The QPointer turns null when the main window is destroyed; a hidden one is passed over too.
    return m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
}

int CDialogPromptView::Show(const Prompt& prompt, CLiveOption* settings)
{
    const QString text = QString::fromStdString(prompt.Text());
    // Points into the prompt's own string, so it is valid only as long as the prompt.
    const char* const key = prompt.key.empty() ? nullptr : prompt.key.c_str();
    QWidget* const parent = ParentWindow();
    switch (prompt.kind) {
    case PromptKind::Notice:
        if (!key) {
            (void)ShowMessageDlgText(prompt.Text(), IDB_MESSAGE_BANNER, parent);
            return kPromptOk;
        }
        return COkDlg(text, key, parent, settings, false).exec();
    case PromptKind::Question:
        return CYesNoWarnDlg(prompt.Text(), key, parent, settings).DoModal();
    case PromptKind::QuestionWithCancel:
        return CYesNoCancelDlg(text, key, parent, settings).exec();
    case PromptKind::Overwrite:
        return COverwriteDlg(parent).exec();
    case PromptKind::NoProfile:
        return CNoProfileDlg(parent).exec();
    case PromptKind::SharePrivate:
    case PromptKind::SharePublic:
        return CSharePrivateDlg(prompt.kind == PromptKind::SharePrivate, prompt.Text(), key, parent, settings).exec();
    }
    // Reached only by a kind that has no case above; it counts as cancelled.
    return kPromptCancel;
}
