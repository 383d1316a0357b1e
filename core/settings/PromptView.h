#pragma once

class CLiveOption;
struct Prompt;

// Shows a prompt to the member and answers how he closed it: the program's
// dialogs, or a script in tests. A question's box against further questions
// writes 0 to the prompt's key in the store, and only with a Yes.
class IPromptView {
public:
    virtual ~IPromptView() = default;
    // How the prompt was closed; the prompter reads anything but the
    // answers of its kind as No (or Cancel where the kind has one).
    virtual int Show(const Prompt& prompt, CLiveOption* settings) = 0;
};
