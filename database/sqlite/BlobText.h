#pragma once

#include <string>
#include <string_view>

class CDBField;
class CDBTable;
class CLiveDB_Base;

// Reads a blob column stored as a zero-terminated text (the bytes and one zero
// byte) into *text: the bytes up to the first zero among them, so the stored
// terminator is not part of the text. True when the row had a block of at
// least one byte; otherwise *text is left empty. The read block is freed
// either way.
[[nodiscard]] bool ReadBlobText(CLiveDB_Base& database, const CDBTable& record, const CDBField* blobField,
                                const CDBField* keyField, std::string_view keyValue, std::string* text);
