#pragma once

#include <QLineEdit>

#include <cstdint>

// An edit for a whole number, forced into its range when it loses the focus
// or when its owner reads it.
class CNumberEdit : public QLineEdit {
public:
    CNumberEdit(std::int64_t minimum, std::int64_t maximum, bool negativeAllowed, QWidget* parent = nullptr);

    // Writes the number in full, only when that differs from the text.
    virtual void SetValue(std::int64_t value);
    // Reads the number (white space, a sign and digits; numbers too long for
    // 64 bits stop at the largest or smallest value), takes its absolute
    // value when negatives are not allowed, forces it into the range, writes
    // it back and returns it.
    virtual std::int64_t GetValue();

    // The number at the start of a text, as the edit reads it.
    static std::int64_t ParseNumber(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::int64_t m_minimum;
    std::int64_t m_maximum;
    bool m_negativeAllowed;
};
