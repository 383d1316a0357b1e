/*
 * Checks that file rows read from the database come back as thumbnail objects holding their file
 * record. One row is added, a database command reads the rows into a collection through
 * ReadRowsIntoCollection, and the object is then looked up by the file's GUID.
 */
#include "core/live/BaseCollection.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tulk::test;

namespace {

using ThumbFetchTest = DispatchFixture;

} // namespace

TEST_F(ThumbFetchTest, FileRowsBecomeThumbnailObjectsCarryingTheirRecord)
{
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
    CT_FileInfo file;
    file.FileGUID.SetValue(guid);
    file.Name.SetValue("beach.jpg");
    ASSERT_EQ(DB_AddRecord(&file), 1);

    std::unique_ptr<CSelfManagedCollection> thumbs(CSelfManagedCollection::Create("thumbs"));
    int result = -1;
    ASSERT_TRUE(RunDbCommandNow(new FunctionCmd([&] {
        CLiveDB& database = *GetLiveDB();
        const MainNestedTransaction bracket(database);
        const auto query = database.NewQuery();
        const CT_FileInfo all;
        // A failed select gives 0, which the check below tells apart from the -1 of a command that
        // did not run.
        if (!query->SelectAll(all))
            return result = 0;
        return result = ReadRowsIntoCollection<CLiveThumbObject>(*query, *thumbs);
    })));
    EXPECT_EQ(result, 1);
    CLiveObject* found = nullptr;
    ASSERT_TRUE(thumbs->GetObjectByKey(guid.c_str(), &found));
    CLiveObjectPtr<CLiveThumbObject> thumb;
    // The downcast holds because the collection was filled with CLiveThumbObject alone.
    thumb.Attach(static_cast<CLiveThumbObject*>(found));
    ASSERT_NE(thumb->GetFileRecord(), nullptr);
    EXPECT_EQ(thumb->GetFileRecord()->Name.GetValue(), "beach.jpg");
    EXPECT_EQ(thumb->GetRecord(), nullptr); // no picture yet
}
