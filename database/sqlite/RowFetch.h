#pragma once

#include "database/sqlite/DBQuery.h"
#include "database/tables/DBTable.h"
#include "database/tables/LiveDBObjects.h"

#include <memory>
#include <string_view>

class CBaseCollection;
class CDBField;
class CLiveDB;
class CMapStringToPtr;

// The two ways the multi-row commands read result rows: into a caller's
// text-keyed map of records, and into a live collection. Both run on the
// dispatcher thread.

// What a row whose key is in the map already does.
enum class MapFetchRule {
    Replace,        // the new record takes the entry; the one it replaced is freed
    RefreshInPlace, // the mapped record takes the new values and stays
    KeepFirst,      // the mapped record stays as it is; the new one is dropped
};

// How a failed step ends the read: like the end of the rows (1), or as a
// failure (0).
enum class FetchEnd { Lenient, Strict };

// Reads the rows left on the query's open cursor, each into a new record of
// the template's class, and stores them in the map (which owns its records,
// held as objects: ObjectValue) under the text of the record's column at
// keyIndex. 1 at the end of the
// rows, 0 when a record cannot be made or (Strict) a step fails.
int ReadRowsIntoMap(CDBQuery& query, const CDBTable& templateRecord, int keyIndex, CMapStringToPtr& map,
                    MapFetchRule rule = MapFetchRule::Replace, FetchEnd end = FetchEnd::Lenient);

// The keyed-map fetch: inside one nesting level of a transaction on the main
// database it is given, the rows of the template's table (every row, or those whose
// selectColumn equals selectValue) read into the map under their keyColumn.
// keyColumn and selectColumn are fields of the template. 0 for a null map,
// a key column that is not the template's, or a cursor that does not open.
int FetchRowsIntoMap(CLiveDB& database, CMapStringToPtr* map, const CDBTable& templateRecord, const CDBField& keyColumn,
                     const CDBField* selectColumn, std::string_view selectValue,
                     MapFetchRule rule = MapFetchRule::Replace, FetchEnd end = FetchEnd::Lenient);

// Reads the rows left on the query's open cursor into live objects of kind T
// added to the collection (which owns them, each owning its record). 1 at
// the end of the rows, 0 when a record cannot be made, the collection refuses
// an object or (Strict) a step fails.
template <class T>
int ReadRowsIntoCollection(CDBQuery& query, CBaseCollection& collection, FetchEnd end = FetchEnd::Lenient)
{
    for (;;) {
        auto record = std::make_unique<typename T::RecordType>();
        bool endOfData = false;
        if (!query.ReadRecord(*record, &endOfData))
            return end == FetchEnd::Strict ? 0 : 1;
        if (endOfData)
            return 1;
        if (AddRecordObject<T>(collection, std::move(record)) < 0)
            return 0;
    }
}
