#pragma once

#include <QLineEdit>

// An edit that shows a prompt (a string-table text) while it is empty and
// not being edited; entering the field clears the prompt.
class CPromptEdit : public QLineEdit {
public:
    explicit CPromptEdit(unsigned promptId, QWidget* parent = nullptr);

    virtual void GetText(QString& text) const { text = this->text(); }
    virtual bool IsShowingPrompt() const;
    virtual bool IsEmpty() const { return text().isEmpty(); }
    virtual void ShowPrompt();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    unsigned m_promptId;
};
