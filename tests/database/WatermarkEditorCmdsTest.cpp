/*
 * Tests the commands that load the Watermark and Editor tables into a live collection. Each test
 * puts its rows in the database, runs a load through a DB_Fetch function or a command object, then
 * checks the result code, the collection's objects and the change events caught by the recorder.
 * The fixture's collection and recorder are shared by the helpers, and taking the events also
 * clears them, so each check sees only what happened since the last one.
 */
#include "core/live/ArgList.h"
#include "core/live/BaseCollection.h"
#include "core/live/CollectionChangeArgs.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/EventDelivery.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveObject.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/watermarks/WatermarkEditorCmds.h"
#include "database/watermarks/WatermarkEditorFrontEnd.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

using Lists = tulk::test::ChangeLists;

class WatermarkEditorCmdsTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        // The recorder is built on the collection, so the collection has to be created first.
        DispatchFixture::SetUp();
        collection.reset(CSelfManagedCollection::Create("Loaded"));
        window = std::make_unique<ChangeRecorder>(*collection);
    }
    void TearDown() override
    {
        // The recorder was given a reference to the collection, so it goes before the collection
        // does.
        window.reset();
        collection.reset();
        DispatchFixture::TearDown();
    }

    static void AddEditor(const std::string& guid, const std::string& name, const std::string& path)
    {
        CT_Editor editor;
        editor.EditorGUID.SetValue(guid);
        editor.Name.SetValue(name);
        editor.Path.SetValue(path);
        // A fatal assertion only returns from this helper. The test itself runs on, with the
        // failure recorded.
        ASSERT_EQ(DB_AddRecord(&editor), 1);
    }

    static void AddWatermark(const std::string& guid, const std::string& name)
    {
        CT_Watermark watermark;
        watermark.WatermarkGUID.SetValue(guid);
        watermark.Name.SetValue(name);
        ASSERT_EQ(DB_AddRecord(&watermark), 1);
    }

    // The cast is unchecked, so T must be the class the load creates for that table. An unknown
    // key gives an empty pointer, which callers test before use.
    template <class T>
    static CLiveObjectPtr<T> Find(CLiveCollection& in, const std::string& key)
    {
        CLiveObjectPtr<T> found;
        CLiveObject* object = nullptr;
        if (in.GetObjectByKey(key.c_str(), &object))
            found.Attach(static_cast<T*>(object));
        return found;
    }

    // Widens the ids to the element type of the recorded events, so that they can be appended to
    // an expected event.
    std::vector<std::uintptr_t> Ids() const
    {
        std::vector<int> ids;
        collection->GetIds(ids);
        return {ids.begin(), ids.end()};
    }

    // The collection holds `count` objects, announced in one event of the
    // added kind, and notifies again.
    void ExpectOneAnnouncementOfAll(int count)
    {
        ASSERT_EQ(collection->GetCount(), count);
        // An event is laid out as kind, count, then the ids. Three rows loaded into a new
        // collection give CollectionAdded, 3, 1, 2, 3.
        std::vector<std::uintptr_t> added{CollectionAdded, static_cast<std::uintptr_t>(count)};
        const auto ids = Ids();
        added.insert(added.end(), ids.begin(), ids.end());
        EXPECT_EQ(window->Take(), (Lists{added})) << "one event of the added kind for all";
        EXPECT_TRUE(collection->GetNotify());
    }

    // A session's manager, so that code run by the collection can look it up.
    CLiveCollectionManager sessionCollections;
    // Must stay declared after the manager: members are built in order and destroyed in reverse,
    // so the scope never outlives what it refers to.
    CurrentInstance<CLiveCollectionManager>::Scope current{sessionCollections};
    std::unique_ptr<CSelfManagedCollection> collection;
    std::unique_ptr<ChangeRecorder> window;
};

// These fit in the 32 characters a key keeps, so the whole guid also works as the lookup key.
const std::string kMark1 = "E0000000000000000000000000000001";
const std::string kMark2 = "E0000000000000000000000000000002";
const std::string kMark3 = "E0000000000000000000000000000003";

} // namespace

TEST_F(WatermarkEditorCmdsTest, RowsArriveAsOwningObjectsInOneAnnouncement)
{
    AddWatermark(kMark1, "Paint");
    // The quotes, semicolon and comment dashes must come back unchanged, which shows that the text
    // is stored as data and not run as SQL.
    AddWatermark(kMark2, "O'Brien's \"Mark\"; DROP TABLE Watermark; --");
    AddWatermark(kMark3, "Viewer");

    ASSERT_EQ(DB_FetchWatermarks(collection.get()), 1);
    ExpectOneAnnouncementOfAll(3);

    const auto mark = Find<CLiveWatermarkObject>(*collection, kMark2);
    ASSERT_TRUE(mark);
    ASSERT_NE(mark->GetTableRecord(), nullptr);
    EXPECT_EQ(mark->GetTableRecord()->Name.GetValue(), "O'Brien's \"Mark\"; DROP TABLE Watermark; --");
    EXPECT_EQ(sessionCollections.FindCollection("Loaded"), collection.get());

    // A second load adds the rows again, under new ids, in one more event.
    ASSERT_EQ(DB_FetchWatermarks(collection.get()), 1);
    EXPECT_EQ(collection->GetCount(), 6);
    const Lists again = window->Take();
    // Fatal, because the next line indexes the first event.
    ASSERT_EQ(again.size(), 1u);
    // The first load used ids 1 to 3. Rows with guids already present are not merged, so the same
    // three rows now get 4 to 6.
    EXPECT_EQ(again[0], (std::vector<std::uintptr_t>{CollectionAdded, 3, 4, 5, 6}));
}

TEST_F(WatermarkEditorCmdsTest, EditorRowsArriveAsOwningEditorObjectsInOneAnnouncement)
{
    AddEditor(kMark1, "Paint", "/usr/bin/paint");
    AddEditor(kMark2, "O'Brien's \"Editor\"; DROP TABLE Editor; --", "/opt/it's here/edit");
    AddEditor(kMark3, "Viewer", "/usr/bin/view");

    ASSERT_EQ(DB_FetchEditors(collection.get()), 1);
    ExpectOneAnnouncementOfAll(3);

    CLiveObject* object = nullptr;
    ASSERT_TRUE(collection->GetObjectByKey(kMark2.c_str(), &object));
    CLiveObjectPtr<CLiveObject> held;
    // Attached before the assertions below, so an early return from one of them still leaves the
    // object with an owner.
    held.Attach(object);
    // Looked up through the base class and cast with a check, unlike in Find, so an object of the
    // wrong class shows up as null.
    const auto* const editor = dynamic_cast<CLiveEditorObject*>(object);
    ASSERT_NE(editor, nullptr) << "an editor row becomes an editor object";
    ASSERT_NE(editor->GetTableRecord(), nullptr);
    EXPECT_EQ(editor->GetTableRecord()->Name.GetValue(), "O'Brien's \"Editor\"; DROP TABLE Editor; --");
    EXPECT_EQ(editor->GetTableRecord()->Path.GetValue(), "/opt/it's here/edit");

    EXPECT_EQ(DB_FetchEditors(nullptr), 0);
    CFetchEditorsCmd noCollection(nullptr);
    EXPECT_EQ(RunForResult(noCollection), 0);
}

TEST_F(WatermarkEditorCmdsTest, EmptyTableAddsNothingAndLeavesNotificationsOn)
{
    CFetchWatermarksCmd command(collection.get());
    // The result 1 means that the read succeeded. It is not a row count: three rows give 1 as
    // well.
    EXPECT_EQ(RunForResult(command), 1);
    EXPECT_EQ(collection->GetCount(), 0);
    EXPECT_TRUE(collection->GetNotify());
    EXPECT_TRUE(window->Take().empty());

    // Starts at -1 so that a command that never ran cannot pass for depth 0.
    int depth = -1;
    FunctionCmd readDepth([&] { return depth = GetLiveDB()->GetConnection().GetDepth(); });
    ASSERT_TRUE(RunDbCommandNow(readDepth));
    EXPECT_EQ(depth, 0) << "the command's nesting level is closed again";
}

TEST_F(WatermarkEditorCmdsTest, WatermarkKeysAreTheFirst32CharactersOfTheGuid)
{
    // 37 characters: the key keeps the first 32 and loses "-TAIL". The shorter guid below is its
    // own key, without padding.
    const std::string longGuid = "ABCDEF0123456789ABCDEF0123456789-TAIL";
    AddWatermark(longGuid, "Long");
    AddWatermark("SHORT", "Short");

    ASSERT_EQ(DB_FetchWatermarks(collection.get()), 1);
    std::vector<std::string> keys;
    collection->GetKeyList(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{longGuid.substr(0, 32), "SHORT"}));

    const auto watermark = Find<CLiveWatermarkObject>(*collection, longGuid.substr(0, 32));
    ASSERT_TRUE(watermark);
    ASSERT_NE(watermark->GetTableRecord(), nullptr);
    EXPECT_EQ(watermark->GetTableRecord()->WatermarkGUID.GetValue(), longGuid) << "the record keeps it whole";
    EXPECT_EQ(watermark->GetTableRecord()->Name.GetValue(), "Long");
}

TEST_F(WatermarkEditorCmdsTest, NotificationsOffBeforehandAreOnAfterwards)
{
    AddWatermark(kMark1, "Paint");
    // The load does not put the earlier setting back. It ends with notifications on and still
    // announces its one row, with id 1.
    collection->SetNotify(false);
    ASSERT_EQ(DB_FetchWatermarks(collection.get()), 1);
    EXPECT_TRUE(collection->GetNotify());
    EXPECT_EQ(window->Take(), (Lists{{CollectionAdded, 1, 1}}));
}

TEST_F(WatermarkEditorCmdsTest, RefusedAndFailedLoadsAddNothing)
{
    EXPECT_EQ(DB_FetchWatermarks(nullptr), 0);
    CFetchWatermarksCmd noCollection(nullptr);
    EXPECT_EQ(RunForResult(noCollection), 0);

    // A collection without an object manager cannot take objects: the
    // load ends with 0 and the refused object is not kept anywhere.
    AddWatermark("W1", "One");
    CBaseCollection unmanaged("Unmanaged");
    CFetchWatermarksCmd refused(&unmanaged);
    EXPECT_EQ(RunForResult(refused), 0);
    EXPECT_EQ(unmanaged.GetCount(), 0);
    EXPECT_TRUE(unmanaged.GetNotify());

    // A select that fails leaves the collection and its notifications alone.
    FunctionCmd drop([] {
        const auto query = GetLiveDB()->NewQuery();
        // The condition is the whole "query and Execute" part, so a missing query gives 0 without
        // being dereferenced.
        return query && query->Execute("DROP TABLE Watermark") ? 1 : 0;
    });
    ASSERT_TRUE(RunDbCommandNow(drop));
    CFetchWatermarksCmd failing(collection.get());
    EXPECT_EQ(RunForResult(failing), 0);
    // An empty table gives 1, so the 0 lets a caller tell a failed select from a table without
    // rows.
    EXPECT_EQ(DB_FetchWatermarks(collection.get()), 0) << "a failed read is no empty table";
    EXPECT_EQ(collection->GetCount(), 0);
    EXPECT_TRUE(window->Take().empty());

    // The Editor table is still there after the first drop, so its failing load needs a drop of
    // its own.
    FunctionCmd dropEditors([] {
        const auto query = GetLiveDB()->NewQuery();
        return query && query->Execute("DROP TABLE Editor") ? 1 : 0;
    });
    ASSERT_TRUE(RunDbCommandNow(dropEditors));
    EXPECT_EQ(DB_FetchEditors(collection.get()), 0);
}
