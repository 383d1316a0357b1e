#pragma once

#include <functional>
#include <string>

// Tells the member that a picture could not be decoded: with the stored
// file's path when the file is one of ours, else the short notice. Asks
// through the session's prompter, so it opens no window itself. The path is
// read by one database command and the notice asked on the thread `post`
// delivers to (the viewer's, which so never waits for the database); none
// when that receiver is gone by then. Without a file, or when the command
// cannot be queued, the short notice is asked at once.
void ShowDecodeFailedMessage(const std::string& fileGuid, std::function<bool(std::function<void()>)> post);
