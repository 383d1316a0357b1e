/*
 * Records each prompt and answers it at once from the front of a queue.
 */
#include "tests/support/ScriptedPromptView.h"

namespace tulk::test {

int ScriptedPromptView::Show(const Prompt& prompt, CLiveOption* /*settings*/)
{
    shown.push_back(prompt);
    // With no answer left, a notice gets kPromptOk and every other kind kPromptCancel.
    if (m_answers.empty())
        return prompt.kind == PromptKind::Notice ? kPromptOk : kPromptCancel;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

} // namespace tulk::test
