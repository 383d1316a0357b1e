#pragma once

#include <QByteArray>

class QTextDocument;

// Reads rich text format into a document: paragraphs, line breaks, tabs,
// bold, italic and underline, Unicode and code-page 1252 characters; tables
// of fonts, colours and styles, pictures and other destinations are skipped.
// Nesting deeper than 256 groups is cut off rather than followed. False
// when the bytes are not rich text.
bool ReadRtf(const QByteArray& rtf, QTextDocument& document);
