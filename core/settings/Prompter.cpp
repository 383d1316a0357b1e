/*
 * Decides whether a prompt is shown at all, and reduces whatever the view returns to an answer
 * that the prompt's kind allows. AskYes goes through AskPrompt, which hands the prompt to the
 * current prompter's Ask or, when there is none, picks the refusing answer itself. Ask reads the
 * prompt's key before the view runs and again afterwards, because the view may have written 0 to
 * it in between.
 */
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
    // Stays 1 when GetDWORD fails, which leaves its output untouched, so an unregistered key still
    // shows the prompt. Past the test below it is never 0, and so can serve as the value to put
    // back.
    std::uint32_t ask = 1;
    if (!prompt.key.empty() && m_settings != nullptr && m_settings->GetDWORD(prompt.key, ask) != 0 && ask == 0)
        return AnswerUnasked(prompt);
    const int answer = m_view.Show(prompt, prompt.key.empty() ? nullptr : m_settings);
    // Only a Yes may stop the questions: a key left at 0 after No or Cancel
    // would answer the next deletion Yes without asking.
    std::uint32_t now = 1;
    if (prompt.kind != PromptKind::Notice && answer != kPromptYes && !prompt.key.empty() && m_settings != nullptr &&
        m_settings->GetDWORD(prompt.key, now) && now == 0)
        m_settings->SetDWORD(prompt.key, ask, false);
    switch (prompt.kind) {
    case PromptKind::Notice:
        return kPromptOk;
    case PromptKind::QuestionWithCancel:
    case PromptKind::Overwrite:
        // A box closed any other way does nothing.
        return answer == kPromptYes || answer == kPromptNo ? answer : kPromptCancel;
    case PromptKind::Question:
    case PromptKind::NoProfile:
    case PromptKind::SharePrivate:
    case PromptKind::SharePublic:
        break;
    }
    return answer == kPromptYes ? kPromptYes : kPromptNo;
}

int AskPrompt(const Prompt& prompt)
{
    if (CPrompter* const prompter = CurrentInstance<CPrompter>::Get())
        return prompter->Ask(prompt);
    switch (prompt.kind) {
    case PromptKind::Notice:
        return kPromptOk;
    case PromptKind::QuestionWithCancel:
    case PromptKind::Overwrite:
        return kPromptCancel;
    default:
        return kPromptNo;
    }
}

bool AskYes(const Prompt& prompt)
{
    return AskPrompt(prompt) == kPromptYes;
}
