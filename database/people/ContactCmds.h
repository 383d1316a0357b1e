#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CBaseCollection;
class CT_ContactBaseInfo;
class CT_DistributionGroupList;

// Commands on the contact rows of the main database (ContactBaseInfo, keyed
// by the contact's UserGUID) and the read of one contact group. They hold the
// caller's record or collection without owning it; the caller reads the
// outcome after waiting for the database. Contact GUIDs come from peers, so
// the commands that write or delete by them take only well-formed GUID texts
// (IsValidGuidString) and answer 0 for anything else without touching the
// database.

// INSERT of the contact record; 0 for a malformed UserGUID or MachineGUID (an
// empty MachineGUID is allowed) and when the row is refused (a contact with
// the same UserGUID and MachineGUID is stored already).
class CAddContactInfoCmd : public CDatabaseCmd {
public:
    explicit CAddContactInfoCmd(const CT_ContactBaseInfo* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_ContactBaseInfo* m_record;
};

// Writes every other column of the record over the row of its UserGUID;
// 0 for a malformed UserGUID.
class CUpdateContactInfoCmd : public CDatabaseCmd {
public:
    explicit CUpdateContactInfoCmd(const CT_ContactBaseInfo* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_ContactBaseInfo* m_record;
};

// Writes the record over the row of its UserGUID, or stores it as a new row
// where there is none (a member known until now for the session alone); 0
// for a malformed GUID or a refused write.
class CStoreContactInfoCmd : public CDatabaseCmd {
public:
    explicit CStoreContactInfoCmd(const CT_ContactBaseInfo* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_ContactBaseInfo* m_record;
};

// The contact row of the UserGUID read into the record. 1 when the record then
// holds both relationship flags (the contact was found); with no row the
// record stays as it was and the answer is 0. The second text is carried for
// callers of the queued form and not used.
class CGetContactInfoCmd : public CDatabaseCmd {
public:
    CGetContactInfoCmd(std::string userGuid, std::string secondText, CT_ContactBaseInfo* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_userGuid;
    std::string m_secondText;
    CT_ContactBaseInfo* m_record;
};

// Every contact as a new contact live object added to the collection (which
// owns it, the object owning its record), with the collection's notification
// off so that the additions are reported in one added event. Objects added
// before a failed read stay.
class CFetchContactsCmd : public CDatabaseCmd {
public:
    explicit CFetchContactsCmd(CBaseCollection* collection);
    int Execute(CLiveDB& database) override;

private:
    CBaseCollection* m_collection;
};

// Deletes the contact with the rows that refer to it: its contact row, its
// blocked-contact entry, the inbox items it sent, its group memberships, the
// albums it owns and the permissions it holds on albums, in that order, each
// only when the one before succeeded (earlier deletes stay on a failure). 1
// when all ran; 0 for a malformed UserGUID, which deletes nothing (an empty
// one would match the rows of local albums and others that carry no GUID).
class CDeleteContactCmd : public CDatabaseCmd {
public:
    explicit CDeleteContactCmd(std::string userGuid);
    int Execute(CLiveDB& database) override;

private:
    std::string m_userGuid;
};

// The DistributionGroupList row of the GroupGUID read into the record; with no
// such row the record stays as it was and the answer is still 1.
class CGetGroupFromGuidCmd : public CDatabaseCmd {
public:
    CGetGroupFromGuidCmd(std::string groupGuid, CT_DistributionGroupList* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_groupGuid;
    CT_DistributionGroupList* m_record;
};
