#pragma once

class QWidget;

// Control ids of child windows: layout tables, command handlers and dialog
// templates name a child by its id. A widget without an id answers 0.
void SetDlgCtrlID(QWidget& widget, int id);
int GetDlgCtrlID(const QWidget& widget);
// The first direct child of the window with that id, or null; 0 finds nothing.
QWidget* GetDlgItem(const QWidget& window, int id);
