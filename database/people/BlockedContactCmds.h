#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CBaseCollection;
class CT_BlockedContacts;

// Commands on the BlockedContacts table of the main database. The ones that
// change the table bring the blocked-contact cache in step right after their
// statement succeeded; they run on the database thread, so the cache changes
// in the order the table did.

// The flag becomes 1 when the UserGUID (compared without regard to case) has
// a row, else 0.
class CIsBlockedContactCmd : public CDatabaseCmd {
public:
    CIsBlockedContactCmd(std::string userGuid, int* found);
    int Execute(CLiveDB& database) override;

private:
    std::string m_userGuid;
    int* m_found;
};

// DELETE of the UserGUID's row.
class CDeleteBlockedContactCmd : public CDatabaseCmd {
public:
    explicit CDeleteBlockedContactCmd(std::string userGuid);
    int Execute(CLiveDB& database) override;

private:
    std::string m_userGuid;
};

// Every row as a new CBlockedContactObject added to the collection (which
// owns it); each raises its own added event. The answer is also written to
// *result when given, for callers that must tell a failed read from an
// empty table.
class CGetAllBlockedContactsCmd : public CDatabaseCmd {
public:
    explicit CGetAllBlockedContactsCmd(CBaseCollection* collection, int* result = nullptr);
    int Execute(CLiveDB& database) override;

private:
    int Fetch(CLiveDB& database);

    CBaseCollection* m_collection;
    int* m_result;
};

// INSERT of the caller's record; a UserGUID that is blocked already, or that
// is no GUID text, is refused.
class CAddBlockedContactCmd : public CDatabaseCmd {
public:
    explicit CAddBlockedContactCmd(const CT_BlockedContacts* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_BlockedContacts* m_record;
};

// DELETE of every row.
class CDeleteAllBlockedContactsCmd : public CDatabaseCmd {
public:
    CDeleteAllBlockedContactsCmd();
    int Execute(CLiveDB& database) override;
};
