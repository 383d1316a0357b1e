/*
 * Checks how live objects hold database records and how query rows become map entries or
 * collection objects. The plain tests build objects by hand and count record destructions to show
 * who frees what. The fixture tests first insert editor rows, then run the fetch inside a database
 * command that writes its result to a local variable, and check the map or collection after the
 * command has returned.
 */
#include "core/live/BaseCollection.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/sqlite/RowFetch.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tulk::test;

namespace {

// An editor record that counts its destruction.
class CountedEditor : public CT_Editor {
public:
    explicit CountedEditor(int* deleted) : m_deleted(deleted) {}
    ~CountedEditor() override { ++*m_deleted; }

private:
    // Not owned. The destructor writes through it, so the counter must outlive the record.
    int* m_deleted;
};

// Exactly 32 characters, so anything appended to it lies beyond the part used as a collection key.
const char kKey[] = "0123456789ABCDEF0123456789ABCDEF";

} // namespace

TEST(LiveDBObjects, TheObjectOwnsItsLastAttachedRecord)
{
    int deleted = 0;
    delete new CLiveEditorObject(kKey); // no record: nothing else goes

    auto* freed = new CLiveEditorObject(kKey);
    freed->SetRecord(new CountedEditor(&deleted));
    freed->FreeRecord();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(freed->GetRecord(), nullptr);
    delete freed;
    EXPECT_EQ(deleted, 1); // not twice

    // This record lives on the stack, so replacing it in the object must not delete it. The count
    // stays 1 through both SetRecord calls and becomes 2 when the second record goes with the
    // object.
    CountedEditor first(&deleted);
    auto* twice = new CLiveEditorObject(kKey);
    twice->SetRecord(&first);
    twice->SetRecord(new CountedEditor(&deleted));
    delete twice;
    EXPECT_EQ(deleted, 2); // only the last; the first stays with its holder

    CLiveAlbumObject album(kKey);
    EXPECT_EQ(album.GetExtra(), 0);
    EXPECT_EQ(album.GetTableRecord(), nullptr);
    album.SetRecord(new CT_Editor);
    EXPECT_EQ(album.GetTableRecord(), nullptr); // not an album record
}

TEST(LiveDBObjects, AFetchedRecordBecomesACollectionObject)
{
    std::unique_ptr<CSelfManagedCollection> contacts(CSelfManagedCollection::Create("contacts"));
    auto record = std::make_unique<CT_ContactBaseInfo>();
    record->UserGUID.SetValue(std::string(kKey) + "TOO LONG");
    // Taken before the move empties the unique_ptr. Comparing addresses later shows that the
    // object holds this very record and not a copy.
    CT_ContactBaseInfo* const attached = record.get();
    const int id = AddRecordObject<CLiveContactObject>(*contacts, std::move(record));
    ASSERT_GT(id, 0);

    CLiveObject* found = nullptr;
    ASSERT_TRUE(contacts->GetObjectByKey(kKey, &found)); // the key is the first 32 characters
    CLiveObjectPtr<CLiveContactObject> contact;
    contact.Attach(static_cast<CLiveContactObject*>(found));
    EXPECT_EQ(contact->GetTableRecord(), attached);

    // A collection built directly has no manager to add objects through, so the call answers -1
    // and the collection stays empty.
    CBaseCollection unmanaged("no manager");
    auto orphan = std::make_unique<CT_ContactBaseInfo>();
    EXPECT_EQ(AddRecordObject<CLiveContactObject>(unmanaged, std::move(orphan)), -1);
    EXPECT_EQ(unmanaged.GetCount(), 0);
}

namespace {

class RowFetchTest : public DispatchFixture {
protected:
    void AddEditor(const std::string& guid, const std::string& name)
    {
        CT_Editor editor;
        editor.EditorGUID.SetValue(guid);
        editor.Name.SetValue(name);
        // A failed ASSERT in a helper ends only the helper; the calling test goes on.
        ASSERT_EQ(DB_AddRecord(&editor), 1);
    }

    int Fetch(CMapStringToPtr* map, MapFetchRule rule)
    {
        const CT_Editor editors;
        // Starts at -1 so that a command that never ran differs from a fetch that returned 0. The
        // lambda writes to this local, so the command must have finished before Fetch returns.
        int result = -1;
        EXPECT_TRUE(RunDbCommandNow(new FunctionCmd([&] {
            result = FetchRowsIntoMap(*GetLiveDB(), map, editors, editors.EditorGUID, nullptr, "", rule);
            return result;
        })));
        return result;
    }

    static std::string NameOf(CMapStringToPtr& map, const std::string& key)
    {
        // A key without a record gives a marker text, so a missing entry cannot pass for a record
        // with an empty name.
        const auto* record = ObjectAs<const CT_Editor>(map.Lookup(key));
        return record ? record->Name.GetValue() : "<none>";
    }

    static void Free(CMapStringToPtr& map)
    {
        // The records go before RemoveAll, which drops the last pointers to them.
        for (const auto& entry : map)
            DeleteObjectValue(entry.second);
        map.RemoveAll();
    }
};

} // namespace

TEST_F(RowFetchTest, KeyedMapFetch)
{
    CMapStringToPtr map;
    // The result is a success flag and not a row count: it is 1 here for no rows and 1 again below
    // for two.
    EXPECT_EQ(Fetch(&map, MapFetchRule::Replace), 1); // empty table
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(Fetch(nullptr, MapFetchRule::Replace), 0);
    EXPECT_EQ(GetLiveDB()->GetConnection().GetDepth(), 0); // every way out closes its level

    AddEditor("E1", "first");
    AddEditor("E2", "second");
    int deleted = 0;
    auto* stale = new CountedEditor(&deleted);
    stale->Name.SetValue("stale");
    map.SetAt("E1", ObjectValue(stale));
    EXPECT_EQ(Fetch(&map, MapFetchRule::Replace), 1);
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(NameOf(map, "E1"), "first");
    EXPECT_EQ(deleted, 1); // the replaced record is freed, not leaked

    CT_Editor* const kept = ObjectAs<CT_Editor>(map.Lookup("E2"));
    kept->Name.SetValue("edited");
    // Refreshing overwrites the values inside the existing record. Pointers such as kept stay
    // valid, but the local edit is lost to the stored name.
    EXPECT_EQ(Fetch(&map, MapFetchRule::RefreshInPlace), 1);
    EXPECT_EQ(ObjectAs<CT_Editor>(map.Lookup("E2")), kept);
    EXPECT_EQ(NameOf(map, "E2"), "second");
    Free(map);
}

TEST_F(RowFetchTest, CollectionFetch)
{
    AddEditor("E1", "first");
    AddEditor("E2", "second");
    std::unique_ptr<CSelfManagedCollection> editors(CSelfManagedCollection::Create("editors"));
    int result = -1;
    ASSERT_TRUE(RunDbCommandNow(new FunctionCmd([&] {
        CLiveDB& database = *GetLiveDB();
        const MainNestedTransaction bracket(database);
        // Declared after the bracket and therefore destroyed before it, so the query is gone when
        // the transaction level ends.
        const auto query = database.NewQuery();
        const CT_Editor all;
        if (!query->SelectAll(all))
            return result = 0;
        return result = ReadRowsIntoCollection<CLiveEditorObject>(*query, *editors);
    })));
    EXPECT_EQ(result, 1);
    ASSERT_EQ(editors->GetCount(), 2);
    CLiveObject* found = nullptr;
    ASSERT_TRUE(editors->GetObjectByKey("E2", &found));
    CLiveObjectPtr<CLiveEditorObject> editor;
    editor.Attach(static_cast<CLiveEditorObject*>(found));
    ASSERT_NE(editor->GetTableRecord(), nullptr);
    EXPECT_EQ(editor->GetTableRecord()->Name.GetValue(), "second");
}
