#pragma once

#include "core/settings/PromptView.h"

// Shows prompts in the program's dialogs: a notice in the message dialog
// (with a key, the OK box with "Do not show this message again"), a question
// in the yes/no warning dialog or the yes/no/cancel one, whose box appears
// when the prompt has a key and writes it, the overwrite question and the
// missing-profile notice.
class CDialogPromptView : public IPromptView {
public:
    int Show(const Prompt& prompt, CLiveOption* settings) override;
};
