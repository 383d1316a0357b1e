#pragma once

#include <cstdint>

class QImage;
class QString;
class QTextEdit;

// Helpers that build a conversation at the end of a rich-text control. Each
// gives the control the keyboard focus while it works and gives it back to
// the window that had it.

// Appends plain text; the caret ends after it, nothing selected.
void AppendRichText(QTextEdit& edit, const QString& text);
// Appends the text formatted as a link over exactly its characters and
// leaves it selected; returns the character position where it starts.
int AppendRichLink(QTextEdit& edit, const QString& text);
// Inserts a picture at the end; the user value travels with it (the image
// format's user property).
void InsertRichBitmap(QTextEdit& edit, const QImage& bitmap, std::uintptr_t userValue);
