#pragma once

#include <functional>
#include <string>

// Hands a local document or folder to the desktop's opener (the program that
// the desktop associates with its type, a folder's being the file manager).
// Programs are never started: a file with an execute bit, a desktop entry, or
// a file that starts as a program does (an ELF header or "#!") is refused.
using DocumentOpener = std::function<bool(const std::string& path)>;

// Installs the opener (an empty one restores the desktop's); returns the previous one.
DocumentOpener SetDocumentOpener(DocumentOpener opener);
// Whether the path is a regular file that may be handed on.
bool IsOpenableDocument(const std::string& path);
// False for a refused file or when the opener fails.
[[nodiscard]] bool OpenDocument(const std::string& path);
// An existing folder, handed on as a folder address; false for anything else
// or when the opener fails.
[[nodiscard]] bool OpenFolder(const std::string& path);
// A web or mail address through the URL opener, anything else as a document.
[[nodiscard]] bool OpenAddressOrDocument(const std::string& target);
