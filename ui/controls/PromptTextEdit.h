#pragma once

#include <QPlainTextEdit>

// The several-line form of CPromptEdit: shows a prompt (a string-table
// text) while it is empty and not being edited; entering the field clears
// the prompt. Return starts a new line; Tab moves on to the next control.
class CPromptTextEdit : public QPlainTextEdit {
public:
    explicit CPromptTextEdit(unsigned promptId, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }
    bool IsShowingPrompt() const;
    bool IsEmpty() const { return toPlainText().isEmpty(); }
    void ShowPrompt();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    unsigned m_promptId;
};
