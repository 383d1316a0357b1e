#pragma once

#include <string>

// What the database maintenance pass needs of the layers above the database.
// The Show calls come from the pass's worker thread: the implementation
// forwards them to its window's thread (the pass never touches a widget).
class IDBMaintHost {
public:
    virtual ~IDBMaintHost() = default;

    // Shows one of the step texts (the control ids of DBMaintenance.h).
    virtual void ShowStep(int controlId) = 0;
    virtual void ShowFileCount(int count) = 0;
    virtual void ShowFileNumber(int number) = 0;
    // A message of the string table, shown to the user.
    virtual void ShowMessage(unsigned stringId) = 0;

    // Barrier on the picture dispatcher, which posts to the database.
    virtual bool SyncImageDispatch() = 0;
    // The FileGUID of the user's avatar picture (the option "AvatarFileGUID").
    virtual std::string AvatarFileGuid() = 0;
    // Opens the user's three databases again as the session start does.
    virtual bool ReopenUserDatabases() = 0;
};
