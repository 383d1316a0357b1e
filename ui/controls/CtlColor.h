#pragma once

#include <QBrush>

#include <optional>

class QWidget;

// A window that chooses the background its controls paint on (the answer to
// WM_CTLCOLORBTN): the program's dialogs give their skinned buttons the
// dialog colour.
class ICtlColorOwner {
public:
    virtual ~ICtlColorOwner() = default;
    // Nothing leaves the choice to the default.
    virtual std::optional<QBrush> OnCtlColorButton(QWidget& button) = 0;
};

// The brush a button fills its background with: its parent's answer, else
// the parent's window colour, else its own.
QBrush ButtonBackgroundBrush(QWidget& button);

// Statics that keep their own colours inside a dialog (labels and links)
// mark themselves so.
void SetKeepsOwnColours(QWidget& control);
bool KeepsOwnColours(const QWidget& control);
