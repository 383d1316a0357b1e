/*
 * Finds edits by their dialog id to mask or read them; an id without a QLineEdit is skipped when
 * masking and reads as empty.
 */
#include "ui/account/windows/PasswordEdits.h"

#include "ui/controls/DlgItem.h"

#include <QLineEdit>

void MakePasswordEdits(QWidget& dialog, std::initializer_list<int> ids)
{
    for (const int id : ids)
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id)))
            edit->setEchoMode(QLineEdit::Password);
}

std::string PasswordEditText(const QWidget& dialog, int id)
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(dialog, id));
    return edit ? edit->text().toStdString() : std::string();
}
