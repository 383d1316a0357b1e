#pragma once

#include "core/settings/Prompt.h"
#include "core/settings/PromptView.h"

#include <deque>
#include <vector>

namespace tulk::test {

// Answers prompts from a script, in order, and records each prompt shown;
// once the script is used up every question answers No.
class ScriptedPromptView : public IPromptView {
public:
    void Script(std::initializer_list<int> answers) { m_answers.insert(m_answers.end(), answers); }
    int Show(const Prompt& prompt, CLiveOption* settings) override;

    std::vector<Prompt> shown;

private:
    std::deque<int> m_answers;
};

} // namespace tulk::test
