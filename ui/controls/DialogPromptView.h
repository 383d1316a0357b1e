#pragma once

#include "core/settings/PromptView.h"

// Shows prompts in the program's dialogs: a notice in the message dialog, a
// question in the yes/no warning dialog, whose "Do not ask or warn me again"
// box appears when the prompt has a key and writes it.
class CDialogPromptView : public IPromptView {
public:
    int Show(const Prompt& prompt, CLiveOption* settings) override;
};
