#pragma once

#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"

// A blocked contact (BlockedContacts row) as a list shows it, keyed by its
// UserGUID; it owns its record.
class CBlockedContactObject : public CLiveRecordObject<CT_BlockedContacts> {
public:
    explicit CBlockedContactObject(const char* key) : CLiveRecordObject(key) {}
    static const CTextField& KeyColumn(const CT_BlockedContacts& record) { return record.UserGUID; }
};
