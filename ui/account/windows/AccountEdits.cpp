#include "ui/account/windows/AccountEdits.h"

#include "ui/controls/DlgItem.h"

#include <QLineEdit>

void MakePasswordEdits(QWidget& dialog, std::initializer_list<int> ids)
{
    for (const int id : ids)
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id)))
            edit->setEchoMode(QLineEdit::Password);
}

std::string EditText(const QWidget& dialog, int id)
{
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(dialog, id));
    return edit ? edit->text().toStdString() : std::string();
}

void SetEditText(QWidget& dialog, int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id)))
        edit->setText(QString::fromStdString(text));
}
