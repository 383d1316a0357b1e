#pragma once

class CLiveOption;
class IPromptView;
struct Prompt;

// Carries every question and notice of the album and people code to the
// member. The session makes one current (CurrentInstance<CPrompter>) over its
// view and the user's settings; code below the windows asks through
// AskPrompt and never opens a dialog itself.
class CPrompter {
public:
    // The settings hold the prompts' keys; null keeps no key.
    CPrompter(IPromptView& view, CLiveOption* settings) : m_view(view), m_settings(settings) {}

    // A prompt whose key names a number option that is 0 answers at once
    // (Yes, or OK for a notice) and shows nothing; any other is shown.
    int Ask(const Prompt& prompt);

private:
    IPromptView& m_view;
    CLiveOption* m_settings;
};

// Asks the current prompter. Without one (no session, no windows) nobody can
// answer: a question answers No (Cancel where it has one), so nothing is
// deleted or sent on a guess, and a notice OK.
int AskPrompt(const Prompt& prompt);
// True when a question was answered Yes.
bool AskYes(const Prompt& prompt);
