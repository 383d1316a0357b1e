/*
 * Small helpers for dialogs that hold account fields, reached by control id. Each lookup casts to
 * the expected widget class, so an id that is absent or belongs to another kind of control is
 * passed over without an error. The last two functions warn the member when a password will not be
 * there at the next start.
 */
#include "ui/account/windows/AccountEdits.h"

#include "core/settings/NetworkPassword.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"

#include <QCheckBox>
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

// When the format string cannot be loaded no box appears and the caller is not told.
void ShowPasswordNotKept(const std::string& user, QWidget* parent)
{
    std::string text;
    if (LoadFormatString(text, IDS_PASSWORD_NOT_KEPT, user.c_str()))
        (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER, parent);
}

// The dialog is also the connection's context object, so the connection ends with it and the
// captured reference cannot outlive it.
void TellWhenAutoSignInAsksAtStart(QWidget& dialog, int checkBoxId)
{
    auto* const check = qobject_cast<QCheckBox*>(GetDlgItem(dialog, checkBoxId));
    if (check == nullptr)
        return;
    // Only the member's own tick: a box loaded ticked from the settings says nothing.
    QObject::connect(check, &QCheckBox::clicked, &dialog, [&dialog](bool checked) {
        if (checked && !NetworkPasswordOutlastsRun())
            (void)ShowMessageDlg(IDS_PASSWORD_ASKED_AT_START, IDB_MESSAGE_BANNER, &dialog);
    });
}
