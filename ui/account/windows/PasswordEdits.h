#pragma once

#include <initializer_list>
#include <string>

class QWidget;

// The password fields of the account dialogs: their edits show no text.
void MakePasswordEdits(QWidget& dialog, std::initializer_list<int> ids);
// The text of an edit of the dialog; empty for an unknown id.
std::string PasswordEditText(const QWidget& dialog, int id);
