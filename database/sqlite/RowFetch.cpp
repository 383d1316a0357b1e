/*
 * Fills a keyed map from a select on a record's table. The fetch turns the key column into an
 * index and opens the cursor; the read loop then gives each row a new record and finds the key in
 * it by that index.
 */
#include "database/sqlite/RowFetch.h"

#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "database/tables/DBField.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"

int ReadRowsIntoMap(CDBQuery& query, const CDBTable& templateRecord, int keyIndex, CMapStringToPtr& map,
                    MapFetchRule rule, FetchEnd end)
{
    for (;;) {
        std::unique_ptr<CDBTable> record = templateRecord.CreateEmpty();
        // Checked before the step, so a key column that is no text field gives 0 even when no rows
        // are left.
        const auto* key = record ? dynamic_cast<const CTextField*>(record->GetField(keyIndex)) : nullptr;
        if (!key)
            return 0;
        bool endOfData = false;
        // Rows stored before a failed step stay in the map, whichever end is asked for.
        if (!query.ReadRecord(*record, &endOfData))
            return end == FetchEnd::Strict ? 0 : 1;
        if (endOfData)
            return 1;
        const std::string keyText = key->GetValue();
        // Earlier rows of this read count too: of two rows keyed "a", KeepFirst keeps the first,
        // Replace the second.
        void* const mapped = map.Lookup(keyText);
        if (mapped && rule == MapFetchRule::RefreshInPlace) {
            // An object of another class under the key is replaced.
            if (CDBTable* const held = ObjectAs<CDBTable>(mapped)) {
                record->CopyTo(*held);
                continue;
            }
        }
        if (mapped && rule == MapFetchRule::KeepFirst)
            continue;
        // The entry is overwritten before the old record is deleted, so the map never holds a
        // freed pointer.
        map.SetAt(keyText, ObjectValue(record.release()));
        // Nobody else can reach a record its map entry let go of.
        DeleteObjectValue(mapped);
    }
}

int FetchRowsIntoMap(CLiveDB& database, CMapStringToPtr* map, const CDBTable& templateRecord, const CDBField& keyColumn,
                     const CDBField* selectColumn, std::string_view selectValue, MapFetchRule rule,
                     FetchEnd end)
{
    // Declared before the query, so the cursor is destroyed before the level ends.
    const MainNestedTransaction bracket(database);
    if (!map)
        return 0;
    int keyIndex = -1;
    for (int i = 0; i < templateRecord.GetFieldCount(); ++i) {
        // Compared by address: the same column of another record instance does not match.
        if (templateRecord.GetField(i) == &keyColumn)
            keyIndex = i;
    }
    if (keyIndex < 0)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    if (!query)
        return 0;
    // Select refuses a null key field, so fetching every row needs SelectAll.
    const bool opened = selectColumn ? query->Select(templateRecord, selectColumn, selectValue)
                                     : query->SelectAll(templateRecord);
    if (!opened)
        return 0;
    return ReadRowsIntoMap(*query, templateRecord, keyIndex, *map, rule, end);
}
