#include "core/settings/Prompter.h"

#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/PromptView.h"

#include <cstdint>

namespace {

int AnswerUnasked(const Prompt& prompt)
{
    return prompt.kind == PromptKind::Notice ? kPromptOk : kPromptYes;
}

} // namespace

int CPrompter::Ask(const Prompt& prompt)
{
    std::uint32_t ask = 1;
    if (!prompt.key.empty() && m_settings != nullptr && m_settings->GetDWORD(prompt.key, ask) != 0 && ask == 0)
        return AnswerUnasked(prompt);
    const int answer = m_view.Show(prompt, prompt.key.empty() ? nullptr : m_settings);
    if (prompt.kind == PromptKind::Notice)
        return kPromptOk;
    return answer == kPromptYes ? kPromptYes : kPromptNo;
}

int AskPrompt(const Prompt& prompt)
{
    if (CPrompter* const prompter = CurrentInstance<CPrompter>::Get())
        return prompter->Ask(prompt);
    return prompt.kind == PromptKind::Notice ? kPromptOk : kPromptNo;
}

bool AskYes(const Prompt& prompt)
{
    return AskPrompt(prompt) == kPromptYes;
}
