#pragma once

#include <QString>
#include <QTextCharFormat>

#include <cstdint>
#include <optional>

class QImage;
class QTextEdit;

// Helpers that build a conversation at the end of a rich-text control. Each
// gives the control the keyboard focus while it works and gives it back to
// the window that had it.

// Appends plain text (never markup) in the format; the caret ends after it,
// nothing selected.
void AppendRichText(QTextEdit& edit, const QString& text, const QTextCharFormat& format = QTextCharFormat());
// Appends the text formatted as a link over exactly its characters and
// leaves it selected; returns the character position where it starts. The
// link's address is the target, or the text when the target is empty.
int AppendRichLink(QTextEdit& edit, const QString& text, const QString& target = QString());
// Inserts a picture at the end; the user value travels with it (the image
// format's user property).
void InsertRichBitmap(QTextEdit& edit, const QImage& bitmap, std::uintptr_t userValue);
// The user value of a picture that InsertRichBitmap inserted; none for any
// other format.
std::optional<std::uintptr_t> RichBitmapUserValue(const QTextFormat& format);
