#include "ui/controls/LimitedEdit.h"

CLimitedEdit::CLimitedEdit(int maximumLength, QWidget* parent) : QLineEdit(parent)
{
    // The line edit cuts typed, pasted and set text alike, keeping the selection.
    setMaxLength(maximumLength);
}
