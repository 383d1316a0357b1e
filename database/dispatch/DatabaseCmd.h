#pragma once

#include "core/runtime/Check.h"
#include "core/threads/LiveCmd.h"

class CLiveDB;

// A command on the main database. The database worker runs it with the
// database it works on (DBDispatchThread::RunCommand); code already inside
// a command runs it in place with the database it was handed.
class CDatabaseCmd : public CLiveCmd {
public:
    CDatabaseCmd() : CLiveCmd(kNoCullKey) {}

    [[nodiscard]] virtual int Execute(CLiveDB& database) = 0;
    // Anywhere else there is no database to work on: refused. Reaching it
    // means a command put on another queue or run through its base by hand,
    // whose work would be lost without a word.
    [[nodiscard]] int Execute() final
    {
        TULK_CHECK(false, "a database command run without its database");
        return 0;
    }
};
