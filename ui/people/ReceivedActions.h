#pragma once

#include <string>

// What contacts did with the user's albums and files, as they report it:
// views and downloads become Activity rows, new and changed albums and
// contact requests become inbox items. Run on the core's workers; each
// database step is one command, so never on the database thread.

// An Activity row of type "0001" when the file is the user's; the window
// event "IMAGE_UPDATE_NOTIFICATION" in every case.
void RecordReceivedImageAction(const std::string& sender, const std::string& fileGuid, const std::string& action,
                               const std::string& userName, const std::string& alias);
// The same for an album (type "0009") and "ALBUM_UPDATE_NOTIFICATION".
void RecordReceivedAlbumAction(const std::string& sender, const std::string& albumGuid, const std::string& action,
                               const std::string& userName, const std::string& alias);
// Inbox items "1505" (action "0003", a new album) and "1506" ("0004", a
// changed one); nothing from a blocked sender or for other actions.
void AddAlbumActionInboxItem(const std::string& action, const std::string& sender, const std::string& albumGuid,
                             const std::string& userName, const std::string& alias);
// Inbox item "1501": the sender added the user as a contact.
void AddContactActionInboxItem(const std::string& sender, const std::string& userName, const std::string& alias);
