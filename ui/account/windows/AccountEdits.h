#pragma once

#include <initializer_list>
#include <string>

class QWidget;

// The edits of the account dialogs, by id: password fields show no text.
void MakePasswordEdits(QWidget& dialog, std::initializer_list<int> ids);
// The text of an edit of the dialog; empty for an unknown id.
std::string EditText(const QWidget& dialog, int id);
void SetEditText(QWidget& dialog, int id, const std::string& text);
// Tells the member that the keyring did not take the password of `user`,
// which lasts for this run only.
void ShowPasswordNotKept(const std::string& user, QWidget* parent = nullptr);
// A member who ticks the automatic sign-in box of the dialog is told at
// once when the password cannot be kept beyond this run (no keyring): the
// next start asks for it all the same.
void TellWhenAutoSignInAsksAtStart(QWidget& dialog, int checkBoxId);
