#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>
#include <vector>

// Commands on the find-alike signatures (TwinspotSignatures) and on the ids
// of server actions already carried out (ProcessedActionList), both of the
// main database. Outs are the caller's; Execute answers 0 for an empty key
// or a null out without touching the database.

// INSERT of one signature row; a second row of the same file and type fails
// on the table's unique index.
class CAddVuvuRarevSignatureCmd : public CDatabaseCmd {
public:
    CAddVuvuRarevSignatureCmd(std::string fileGuid, std::string typeFlag, std::string signature,
                              std::string lastUpdateDate);
    int Execute(CLiveDB& database) override;

private:
    std::string m_fileGuid;
    std::string m_typeFlag;
    std::string m_signature;
    std::string m_lastUpdateDate;
};

// Rewrites every row of the file, whatever its type, with the members.
class CUpdateVuvuRarevSignatureCmd : public CDatabaseCmd {
public:
    CUpdateVuvuRarevSignatureCmd(std::string fileGuid, std::string typeFlag, std::string signature,
                                 std::string lastUpdateDate);
    int Execute(CLiveDB& database) override;

private:
    std::string m_fileGuid;
    std::string m_typeFlag;
    std::string m_signature;
    std::string m_lastUpdateDate;
};

// The signature and its date of one file and type; both outs empty when
// there is no such row. The found flag, when given, tells whether the row
// exists (its signature may be empty).
class CGetVuvuRarevSignatureCmd : public CDatabaseCmd {
public:
    CGetVuvuRarevSignatureCmd(std::string fileGuid, std::string typeFlag, std::string* signature,
                              std::string* lastUpdateDate, bool* found = nullptr);
    int Execute(CLiveDB& database) override;

private:
    std::string m_fileGuid;
    std::string m_typeFlag;
    std::string* m_signature;
    std::string* m_lastUpdateDate;
    bool* m_found;
};

// INSERT of one action id; the same id twice makes two rows.
class CAddProcessedActionCmd : public CDatabaseCmd {
public:
    explicit CAddProcessedActionCmd(std::string actionId);
    int Execute(CLiveDB& database) override;

private:
    std::string m_actionId;
};

// The flag becomes 1 when the id is listed, else 0.
class CIsProcessedActionInDBCmd : public CDatabaseCmd {
public:
    CIsProcessedActionInDBCmd(std::string actionId, int* found);
    int Execute(CLiveDB& database) override;

private:
    std::string m_actionId;
    int* m_found;
};

// DELETE of every row of the id.
class CDeleteProcessedActionCmd : public CDatabaseCmd {
public:
    explicit CDeleteProcessedActionCmd(std::string actionId);
    int Execute(CLiveDB& database) override;

private:
    std::string m_actionId;
};

// Appends every listed id to the caller's list, in the order SQLite reads
// them; a failed read ends the list there.
class CGetProcessedActionsCmd : public CDatabaseCmd {
public:
    explicit CGetProcessedActionsCmd(std::vector<std::string>* ids);
    int Execute(CLiveDB& database) override;

private:
    std::vector<std::string>* m_ids;
};
