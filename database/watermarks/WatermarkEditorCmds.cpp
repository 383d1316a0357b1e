#include "database/watermarks/WatermarkEditorCmds.h"

#include "core/live/BaseCollection.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"

#include <memory>

namespace {

// Holds a collection's announcements back for its life; switching them on
// again at the end announces every object added meanwhile in one event.
class BatchedNotify {
public:
    explicit BatchedNotify(CBaseCollection& collection) : m_collection(collection)
    {
        m_collection.SetNotify(false);
    }
    ~BatchedNotify() { m_collection.SetNotify(true); }
    BatchedNotify(const BatchedNotify&) = delete;
    BatchedNotify& operator=(const BatchedNotify&) = delete;

private:
    CBaseCollection& m_collection;
};

// Every row of T's table into the collection, inside one nesting level of a
// transaction; the announcement goes out before that level closes.
template <class T>
int FetchTableIntoCollection(CLiveDB& database, CBaseCollection* collection)
{
    const MainNestedTransaction bracket(database);
    if (!collection)
        return 0;
    const std::unique_ptr<CDBQuery> query = database.NewQuery();
    const typename T::RecordType columns;
    if (!query || !query->SelectAll(columns))
        return 0;
    const BatchedNotify batch(*collection);
    return ReadRowsIntoCollection<T>(*query, *collection, FetchEnd::Strict);
}

} // namespace

CFetchWatermarksCmd::CFetchWatermarksCmd(CBaseCollection* collection)
    : m_collection(collection)
{
}

int CFetchWatermarksCmd::Execute(CLiveDB& database)
{
    return FetchTableIntoCollection<CLiveWatermarkObject>(database, m_collection);
}

CFetchEditorsCmd::CFetchEditorsCmd(CBaseCollection* collection) : m_collection(collection)
{
}

int CFetchEditorsCmd::Execute(CLiveDB& database)
{
    return FetchTableIntoCollection<CLiveEditorObject>(database, m_collection);
}
