#pragma once

#include "core/settings/PromptView.h"

#include <QPointer>

class QWidget;

// Shows prompts in the program's dialogs: a notice in the message dialog
// (with a key, the OK box with "Do not show this message again"), a question
// in the yes/no warning dialog or the yes/no/cancel one, whose box appears
// when the prompt has a key and writes it, the overwrite question and the
// missing-profile notice. Each stands over the window the member is at: the
// open modal dialog, else the active window, else the main window.
class CDialogPromptView : public IPromptView {
public:
    // The window a prompt stands over while none of the program's is active;
    // without one such a prompt stands at the screen's centre.
    void SetMainWindow(QWidget* window);
    int Show(const Prompt& prompt, CLiveOption* settings) override;

private:
    QWidget* ParentWindow() const;

    QPointer<QWidget> m_mainWindow;
};
