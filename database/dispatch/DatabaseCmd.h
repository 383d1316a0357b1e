#pragma once

#include "core/threads/LiveCmd.h"

class CLiveDB;

// A command on the main database. The database worker runs it with the
// database it works on (DBDispatchThread::RunCommand); code already inside
// a command runs it in place with the database it was handed.
class CDatabaseCmd : public CLiveCmd {
public:
    CDatabaseCmd() : CLiveCmd(kNoCullKey) {}

    [[nodiscard]] virtual int Execute(CLiveDB& database) = 0;
    // Anywhere else there is no database to work on: refused.
    [[nodiscard]] int Execute() final { return 0; }
};
