/*
 * Keeps the prompt as ordinary text in the edit, swapped in and out as the focus changes.
 */
#include "ui/controls/PromptEdit.h"

#include "ui/controls/ResourceText.h"

CPromptEdit::CPromptEdit(unsigned promptId, QWidget* parent) : QLineEdit(parent), m_promptId(promptId)
{
    ShowPrompt();
}

bool CPromptEdit::IsShowingPrompt() const
{
    // The texts are compared, so typing the prompt itself also counts as showing it.
    return text() == LoadResourceText(m_promptId);
}

void CPromptEdit::ShowPrompt()
{
    setText(LoadResourceText(m_promptId));
}

void CPromptEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (IsShowingPrompt())
        clear();
}

void CPromptEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (IsEmpty())
        ShowPrompt();
}
