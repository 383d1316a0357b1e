#pragma once

#include "database/dispatch/DatabaseCmd.h"

#include <string>

class CCacheStringToPtr;
class CT_Email;
class CT_InBox;

// Commands on the received items (InBox), the stored texts (Msg) and the
// address book (Email) of the main database. They hold the caller's record,
// map or out variables without owning them; the caller reads the outcome
// after waiting for the database.
//
// Stored forms of the blob columns: an inbox item's text block is the bytes
// of the text without a terminating zero; a stored text is its bytes and one
// zero byte (a single zero byte when it is empty).
//
// An inbox item's UniGuid comes from the peer that sent it, so only a GUID
// text (32 upper-case hex digits) is taken as a key: the fetch leaves out
// rows keyed otherwise and the keyed commands refuse (0) any other text.

// Every inbox row as a new record in the map under its UniGuid (a key that
// is there already is replaced and its record freed). 0 for a null map or a
// failed select, else 1.
class CFetchInboxCmd : public CDatabaseCmd {
public:
    explicit CFetchInboxCmd(CCacheStringToPtr* inbox);
    int Execute(CLiveDB& database) override;

private:
    CCacheStringToPtr* m_inbox;
};

// Deletes the rows of the record's UniGuid, whatever text it is, so that a
// malformed row can still be removed. 0 for a null record.
class CDeleteInboxItemCmd : public CDatabaseCmd {
public:
    explicit CDeleteInboxItemCmd(const CT_InBox* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_InBox* m_record;
};

// With text (data and length both non-zero): the text block of the record's
// row, the bytes exactly as given; the other columns keep their values.
// Without: every other column of the row from the record, the text block
// left as it is. Changes an existing row only. The text is lent: the caller
// keeps it alive until the command has run.
class CUpdateInboxCmd : public CDatabaseCmd {
public:
    CUpdateInboxCmd(const CT_InBox* record, const char* text, int textLength);
    int Execute(CLiveDB& database) override;

private:
    const CT_InBox* m_record;
    const char* m_text;
    int m_textLength;
};

// The record's text block as a new malloc block (the caller frees it) and
// its length, unterminated. 1 with a block of at least one byte; 0 (null, 0)
// when the row or its block is missing, NULL or empty.
class CGetTextBlobCmd : public CDatabaseCmd {
public:
    CGetTextBlobCmd(const CT_InBox* record, char** data, int* length);
    int Execute(CLiveDB& database) override;

private:
    const CT_InBox* m_record;
    char** m_data;
    int* m_length;
};

// The first row of the UniGuid read into the record; with no such row the
// record stays as it was and the answer is still 1.
class CGetMatchingUniGuidCmd : public CDatabaseCmd {
public:
    CGetMatchingUniGuidCmd(std::string uniGuid, CT_InBox* record);
    int Execute(CLiveDB& database) override;

private:
    std::string m_uniGuid;
    CT_InBox* m_record;
};

// Every address-book row as a new record in the map under its Guid.
class CFetchEmailsCmd : public CDatabaseCmd {
public:
    explicit CFetchEmailsCmd(CCacheStringToPtr* addresses);
    int Execute(CLiveDB& database) override;

private:
    CCacheStringToPtr* m_addresses;
};

// Name and Address of the row of the record's Guid. 0 for a null record or
// an empty Guid.
class CUpdateEmailCmd : public CDatabaseCmd {
public:
    explicit CUpdateEmailCmd(const CT_Email* record);
    int Execute(CLiveDB& database) override;

private:
    const CT_Email* m_record;
};

// The stored text of the sequence's row (which must exist: nothing is added).
// 0 for an empty sequence or a text too long for one blob.
class CUpdateMsgCmd : public CDatabaseCmd {
public:
    CUpdateMsgCmd(std::string sequence, std::string text);
    int Execute(CLiveDB& database) override;

private:
    std::string m_sequence;
    std::string m_text;
};

// The stored text of the sequence, up to its first zero byte, into *text
// (empty when there is none; then the answer is 0). The exists flag, when
// given, tells whether the sequence has a row at all.
class CGetMsgCmd : public CDatabaseCmd {
public:
    CGetMsgCmd(std::string sequence, std::string* text, int* exists);
    int Execute(CLiveDB& database) override;

private:
    std::string m_sequence;
    std::string* m_text;
    int* m_exists;
};
