/*
 * Keeps the prompt as the document's real text, so text() returns it too while it shows. Callers
 * must ask IsShowingPrompt first.
 */
#include "ui/controls/PromptTextEdit.h"

#include "ui/controls/ResourceText.h"

CPromptTextEdit::CPromptTextEdit(unsigned promptId, QWidget* parent) : QPlainTextEdit(parent), m_promptId(promptId)
{
    // By default a QPlainTextEdit inserts a tab character instead.
    setTabChangesFocus(true);
    ShowPrompt();
}

bool CPromptTextEdit::IsShowingPrompt() const
{
    return toPlainText() == LoadResourceText(m_promptId);
}

void CPromptTextEdit::ShowPrompt()
{
    setPlainText(LoadResourceText(m_promptId));
}

void CPromptTextEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (IsShowingPrompt())
        clear();
}

void CPromptTextEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (IsEmpty())
        ShowPrompt();
}
