#pragma once

#include <functional>
#include <string>

// Hands a local document to the desktop's opener (the program that the
// desktop associates with its type). Programs are never started: a file with
// an execute bit, a desktop entry, or a file that starts as a program does
// (an ELF header or "#!") is refused.
using DocumentOpener = std::function<bool(const std::string& path)>;

// Installs the opener (an empty one restores the desktop's); returns the previous one.
DocumentOpener SetDocumentOpener(DocumentOpener opener);
// Whether the path is a regular file that may be handed on.
bool IsOpenableDocument(const std::string& path);
// False for a refused file or when the opener fails.
[[nodiscard]] bool OpenDocument(const std::string& path);
// A web or mail address through the URL opener, anything else as a document.
[[nodiscard]] bool OpenAddressOrDocument(const std::string& target);
