#pragma once

#include <string>

// Tells the member that a picture could not be decoded: with the stored
// file's path when the file is one of ours, else the short notice. Asks
// through the session's prompter, so it opens no window itself and waits for
// the database once.
void ShowDecodeFailedMessage(const std::string& fileGuid);
