/*
 * Exercises the live collection through its public calls: adds, removals, lookups, cursors,
 * re-sorts, batched notification and the manager that finds collections by key. The fixture
 * creates a fresh self-managed collection per test, with a manager made current around it and a
 * recorder subscribed to its event. What fired is compared as rows of numbers: the kind (0 added,
 * 1 removed, 2 changed, 3 loaded), then a count and the ids, though a loaded row has the kind
 * alone. Taking from the recorder empties it, so an expectation covers what fired since the
 * previous take. Global atomic counters record destructions and freed records, which the tests
 * cannot see through pointers.
 */
#include "core/live/ArgList.h"
#include "core/live/EventDelivery.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveKey.h"
#include "core/live/LiveObject.h"
#include "core/live/LiveObjectManager.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/ChangeRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Atomic because the threaded test can drop last references on several threads. The fixture zeroes
// it; a test outside the fixture that checks it must zero it first.
std::atomic<int> g_destroyed{0};
std::atomic<int> g_recordsFreed{0};

// A counted object whose name serves as the sort key in the re-sort tests. Destruction and
// FreeRecord are counted in globals, since by then the test may hold no pointer worth asking.
class TestObject : public CLiveContainerObject {
public:
    explicit TestObject(const char* key, std::string name = {})
        : CLiveContainerObject(key), m_name(std::move(name))
    {
    }
    ~TestObject() override { ++g_destroyed; }
    void FreeRecord() override { ++g_recordsFreed; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

// Looks its collection up while it is destroyed: a destructor run under the
// collection's lock would take the manager's lock out of order.
std::atomic<int> g_countSeen{0};

// Its destructor body runs before the one of TestObject, so the count is noted before g_destroyed
// goes up.
class LookingBackObject : public TestObject {
public:
    using TestObject::TestObject;
    ~LookingBackObject() override
    {
        CLiveCollection* const found = CLiveCollectionManager::GetInstance()->FindCollection("Test Collection");
        // The value is the count as seen during destruction: 3 when one of four objects is
        // removed, 0 during RemoveAll, because the object has left the list by then. A failed
        // lookup gives -1, which no real count can equal.
        g_countSeen = found ? found->GetCount() : -1;
    }
};

// Builds a key of exactly 32 upper-case hex digits, padded with zeros: 10 becomes thirty-one zeros
// and an A. The buffer has 33 bytes, one more for the terminating null.
std::string Key(int n)
{
    char text[33];
    std::snprintf(text, sizeof text, "%032X", n);
    return text;
}

using Lists = tulk::test::ChangeLists;
using tulk::test::ChangeRecorder;

class LiveCollectionTest : public ::testing::Test {
protected:
    // The manager's scope is a member, so it is already in place when the collection is created
    // here, and the manager can find the collection by name. The recorder comes last because it
    // subscribes to the collection.
    void SetUp() override
    {
        g_destroyed = 0;
        g_recordsFreed = 0;
        collection.reset(CSelfManagedCollection::Create("Test Collection"));
        recorder = std::make_unique<ChangeRecorder>(*collection);
    }
    // The recorder goes before the collection it watches. A test may have reset either one itself;
    // resetting an empty pointer does nothing.
    void TearDown() override
    {
        recorder.reset();
        collection.reset();
    }

    // Returns the id the collection gave. In a fresh collection ids follow the order of adding, so
    // the tests can write them as plain numbers. The test keeps no reference, so removal destroys
    // the object unless somebody else holds one.
    int AddNew(int n, std::string name = {})
    {
        return collection->AddObject(new TestObject(Key(n).c_str(), std::move(name)));
    }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        collection->GetIds(ids);
        return ids;
    }

    // The ids as a cursor walks the list, for checking the ids handed out.
    std::vector<int> WalkedIds() const
    {
        // No object has id 0, so the cursor starts at the end position. MoveNext from there goes
        // to the first element, which lets one loop visit the whole list.
        CollectionCursor* cursor = nullptr;
        collection->CreateCursor(0, &cursor);
        std::vector<int> ids;
        int id = 0;
        // MoveNext fails on the last element, and at once in an empty list, so either ends the
        // loop.
        while (cursor->MoveNext() && cursor->GetId(&id))
            ids.push_back(id);
        collection->DeleteCursor(cursor);
        return ids;
    }

    // A session's manager, so that code run by the collection can look it up.
    CLiveCollectionManager sessionCollections;
    // Declared after the manager it points to and before the collection. Members are destroyed in
    // reverse order, so the scope ends while its manager still exists.
    CurrentInstance<CLiveCollectionManager>::Scope current{sessionCollections};
    std::unique_ptr<CSelfManagedCollection> collection;
    std::unique_ptr<ChangeRecorder> recorder;
};

} // namespace

TEST_F(LiveCollectionTest, IdsStartAtOneAndAreNeverReused)
{
    EXPECT_EQ(AddNew(1), 1);
    EXPECT_EQ(AddNew(2), 2);
    EXPECT_EQ(recorder->Take(), (Lists{{0, 1, 1}, {0, 1, 2}}));

    // RemoveAll fires one row for the whole call: kind 1, two ids, then 1 and 2. Nobody else holds
    // the objects, so both are destroyed.
    collection->RemoveAll();
    EXPECT_EQ(recorder->Take(), (Lists{{1, 2, 1, 2}}));
    EXPECT_EQ(g_destroyed, 2);
    // The list is empty again, yet numbering goes on at 3, so an old id cannot come to mean a new
    // object.
    EXPECT_EQ(AddNew(3), 3);
    collection->RemoveAll();
    // Clearing an empty collection still fires, with a count of 0: the row {1, 0}.
    collection->RemoveAll();
    EXPECT_EQ(recorder->Take(), (Lists{{0, 1, 3}, {1, 1, 3}, {1, 0}}));
}

TEST_F(LiveCollectionTest, LookupsByIdAndCaseBlindKey)
{
    const std::string key = "abcdef0123456789abcdef0123456789";
    const int id = collection->AddObject(new TestObject(key.c_str()));
    std::string upper = key;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(collection->FindId(upper.c_str()), id);
    EXPECT_TRUE(collection->ContainsKey((upper + "-extra").c_str())) << "only 32 characters count";
    EXPECT_FALSE(collection->ContainsKey(Key(5).c_str()));

    // A junk pointer that is not null shows that a failed lookup writes null into the output
    // rather than leaving it alone.
    CLiveObject* object = reinterpret_cast<CLiveObject*>(0x1);
    EXPECT_FALSE(collection->GetObjectById(99, &object));
    EXPECT_EQ(object, nullptr);
    // The id exists, so the refusal comes from the missing output pointer.
    EXPECT_FALSE(collection->GetObjectById(id, nullptr));
    ASSERT_TRUE(collection->GetObjectByKey(upper.c_str(), &object));
    // One reference is the collection's, the other was added for the caller, who must release it.
    EXPECT_EQ(object->GetRefCount(), 2);
    object->Release();

    EXPECT_FALSE(collection->RemoveByKey(Key(5).c_str()));
    EXPECT_FALSE(collection->NotifyChanged(Key(5).c_str()));
    // The result tells whether the key is held. The failed calls above fire nothing, so a single
    // changed row follows the added one below.
    EXPECT_TRUE(collection->NotifyChanged(upper.c_str()));
    EXPECT_EQ(recorder->Take(), (Lists{{0, 1, 1}, {2, 1, 1}}));

    GuidKey own;
    collection->GetKey(&own);
    EXPECT_STREQ(own.text, "Test Collection");
    CLiveEvent* event = nullptr;
    // The event is handed out with a reference, released below. Its name is the collection's key
    // behind a fixed prefix.
    collection->GetEvent(&event);
    EXPECT_EQ(event->GetName(), "CLiveCollection: Test Collection");
    event->Release();
}

TEST_F(LiveCollectionTest, BatchModeFiresAddedThenRemovedThenChanged)
{
    // With notification off, changes gather in pending lists instead of firing.
    collection->SetNotify(false);
    const int a = AddNew(1);
    const int b = AddNew(2);
    const int c = AddNew(3);
    // Object 2 is added and removed within the same batch. The two do not cancel out: its id shows
    // up in the added row and again in the removed row.
    EXPECT_TRUE(collection->RemoveByKey(Key(2).c_str()));
    EXPECT_TRUE(collection->NotifyChanged(Key(3).c_str()));
    // The same change reported twice is kept twice, hence the row {2, 2, uc, uc} below.
    EXPECT_TRUE(collection->NotifyChanged(Key(3).c_str()));
    collection->SetNotify(false);  // no change
    EXPECT_EQ(recorder->Take(), Lists{});

    collection->SetNotify(true);
    // The rows hold pointer-sized unsigned values, and a braced list does not accept an int
    // variable for them without a cast.
    const auto ua = static_cast<std::uintptr_t>(a);
    const auto ub = static_cast<std::uintptr_t>(b);
    const auto uc = static_cast<std::uintptr_t>(c);
    // Turning notification back on fires one row per kind, in a fixed order whatever the order of
    // the calls: three ids added, one removed, two entries changed.
    EXPECT_EQ(recorder->Take(), (Lists{{0, 3, ua, ub, uc}, {1, 1, ub}, {2, 2, uc, uc}}));
    collection->SetNotify(true);
    EXPECT_EQ(recorder->Take(), Lists{}) << "the pending lists were emptied";

    // Only the kinds that have something pending are fired.
    collection->SetNotify(false);
    EXPECT_TRUE(collection->NotifyChanged(Key(1).c_str()));
    collection->SetNotify(true);
    EXPECT_EQ(recorder->Take(), (Lists{{2, 1, ua}}));
    collection->NotifyLoaded();
    EXPECT_EQ(recorder->Take(), (Lists{{3}}));
}

TEST_F(LiveCollectionTest, SendContentsToOneSubscriberInListOrder)
{
    ChangeRecorder other(*collection);
    // An empty collection sends no row at all, unlike RemoveAll, which fires a row with a count of
    // 0.
    collection->SendContentsTo(recorder->Cookie());
    EXPECT_EQ(recorder->Take(), Lists{}) << "nothing for an empty collection";
    AddNew(1);
    AddNew(2);
    // Both recorders saw the two adds. Emptying them here leaves just what SendContentsTo
    // produces.
    recorder->Take();
    other.Take();
    collection->SendContentsTo(recorder->Cookie());
    // The contents arrive in the form of an added row: kind 0, two ids, then 1 and 2. The second
    // recorder gets nothing, as the cookie names a single subscription.
    EXPECT_EQ(recorder->Take(), (Lists{{0, 2, 1, 2}}));
    EXPECT_EQ(other.Take(), Lists{});
}

TEST_F(LiveCollectionTest, CursorsMoveOffARemovedElement)
{
    for (int n = 1; n <= 3; ++n)
        AddNew(n);
    CollectionCursor* onLast = nullptr;
    CollectionCursor* onMiddle = nullptr;
    CollectionCursor* atEnd = nullptr;
    // A cursor is placed by id, not by position. Id 42 is not held, so that cursor starts at the
    // end.
    collection->CreateCursor(3, &onLast);
    collection->CreateCursor(2, &onMiddle);
    collection->CreateCursor(42, &atEnd);
    int id = 0;
    // The end position lies behind the last element: it has no object and no next one, but it has
    // a previous one. MoveNext from there nevertheless starts over at the first element, as the
    // walking loops rely on.
    EXPECT_FALSE(atEnd->GetId(&id));
    EXPECT_FALSE(atEnd->HasNext());
    EXPECT_TRUE(atEnd->HasPrev());

    // The list is 1, 2, 3. Removing 2 pushes its cursor on to 3; removing 3 then leaves nothing
    // behind it, so a cursor there falls back to 1.
    collection->RemoveByKey(Key(2).c_str());
    ASSERT_TRUE(onMiddle->GetId(&id));
    EXPECT_EQ(id, 3) << "a cursor moves to the next element";
    collection->RemoveByKey(Key(3).c_str());
    ASSERT_TRUE(onLast->GetId(&id));
    EXPECT_EQ(id, 1) << "a cursor on the last element moves to the new last";
    EXPECT_FALSE(onLast->HasPrev());
    EXPECT_FALSE(onLast->HasNext());
    collection->RemoveByKey(Key(1).c_str());
    EXPECT_FALSE(onLast->GetId(&id)) << "a cursor on the only element moves to the end";
    // In an empty list a cursor has nowhere to go: each move and lookup tried here reports
    // failure.
    CLiveObject* object = nullptr;
    EXPECT_FALSE(onLast->GetObject(&object));
    EXPECT_FALSE(onLast->MoveNext());
    EXPECT_FALSE(onLast->MoveFirst());
    EXPECT_FALSE(onLast->HasPrev());

    // Cursors are given back through the collection that made them, before TearDown destroys it.
    collection->DeleteCursor(onLast);
    collection->DeleteCursor(onMiddle);
    collection->DeleteCursor(atEnd);
}

TEST_F(LiveCollectionTest, CursorWalksBothWays)
{
    for (int n = 1; n <= 3; ++n)
        AddNew(n);
    CollectionCursor* cursor = nullptr;
    collection->CreateCursor(0, &cursor);
    std::vector<int> seen;
    int id = 0;
    while (cursor->MoveNext() && cursor->GetId(&id))
        seen.push_back(id);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // A refused move leaves the cursor where it was, so the id can still be read afterwards.
    EXPECT_FALSE(cursor->MoveNext()) << "stays on the last element";
    ASSERT_TRUE(cursor->GetId(&id));
    EXPECT_EQ(id, 3);
    // From 3 the steps lead to 2 and then to 1; the third is refused.
    EXPECT_TRUE(cursor->MovePrev());
    EXPECT_TRUE(cursor->MovePrev());
    EXPECT_FALSE(cursor->MovePrev()) << "stays on the first element";
    EXPECT_TRUE(cursor->MoveLast());
    CLiveObject* object = nullptr;
    // GetObject, like the lookups, hands out a reference that the caller must release.
    ASSERT_TRUE(cursor->GetObject(&object));
    EXPECT_STREQ(object->GetKey().text, Key(3).c_str());
    object->Release();

    collection->RemoveAll();
    // The cursor itself outlives RemoveAll and must still be deleted.
    EXPECT_FALSE(cursor->GetId(&id)) << "RemoveAll puts every cursor at the end";
    EXPECT_FALSE(cursor->MovePrev());
    collection->DeleteCursor(cursor);
}

TEST_F(LiveCollectionTest, ResortIsStableKeepsIdsAndCursorsAndFiresNothing)
{
    // Two equal names, held by ids 2 and 4, show whether the sort is stable.
    const char* names[] = {"pear", "apple", "fig", "apple", "banana"};
    for (int n = 0; n < 5; ++n)
        AddNew(n + 1, names[n]);
    CollectionCursor* onFig = nullptr;
    CollectionCursor* atEnd = nullptr;
    collection->CreateCursor(3, &onFig);
    collection->CreateCursor(0, &atEnd);
    recorder->Take();

    collection->Resort();
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5})) << "nothing happens without a callback";
    // The callback returns 1 when the first object belongs before the second, otherwise 0, equal
    // names included. The cast holds because the tests add nothing but TestObject and classes
    // derived from it.
    collection->SetSortCallback(
        [](CLiveObject* a, CLiveObject* b, std::uintptr_t) {
            return static_cast<TestObject*>(a)->Name() < static_cast<TestObject*>(b)->Name() ? 1 : 0;
        },
        0);
    collection->Resort();
    // In name order: apple (2), apple (4), banana (5), fig (3), pear (1).
    EXPECT_EQ(Ids(), (std::vector<int>{2, 4, 5, 3, 1}));
    EXPECT_EQ(recorder->Take(), Lists{});
    int id = 0;
    // A cursor stays with its object, not with its position: still on fig, it now has pear, id 1,
    // as its next element.
    ASSERT_TRUE(onFig->GetId(&id));
    EXPECT_EQ(id, 3);
    EXPECT_TRUE(onFig->MoveNext());
    ASSERT_TRUE(onFig->GetId(&id));
    EXPECT_EQ(id, 1);
    // A cursor at the end is not carried onto an element by the new order.
    EXPECT_FALSE(atEnd->GetId(&id));
    EXPECT_EQ(collection->FindId(Key(4).c_str()), 4);

    // A later add goes to the end until the next re-sort; ties keep id order.
    AddNew(6, "apple");
    collection->Resort();
    EXPECT_EQ(Ids(), (std::vector<int>{2, 4, 6, 5, 3, 1}));
    // The array begins with the number of ids, so six ids take seven ints.
    const std::unique_ptr<int[]> array = collection->GetIdArray();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(std::vector<int>(array.get(), array.get() + 7), (std::vector<int>{6, 2, 4, 6, 5, 3, 1}));
    std::vector<GuidKey> keys;
    // Takes the first keys in list order. The second place belongs to id 4, whose key is Key(4).
    collection->GetKeysUpTo(keys, 2);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_STREQ(keys[1].text, Key(4).c_str());
    // A limit of zero or less empties the vector, so the two keys from the previous call do not
    // linger.
    collection->GetKeysUpTo(keys, 0);
    EXPECT_TRUE(keys.empty());
    collection->GetKeysUpTo(keys, -3);
    EXPECT_TRUE(keys.empty());
    collection->GetKeys(keys);
    EXPECT_EQ(keys.size(), 6u);
    collection->DeleteCursor(onFig);
    collection->DeleteCursor(atEnd);
}

// The ids handed out (one by one, in an array, or sent to a subscriber) are
// the list's order through removals anywhere, the closing up of the gaps they
// leave, adds and re-sorts.
TEST_F(LiveCollectionTest, IdsHandedOutFollowTheListAcrossAddsRemovalsAndResorts)
{
    // Reads the order through GetIds, a cursor, the id array and the contents sent to a
    // subscriber, checks that they agree and returns it.
    const auto shown = [this] {
        std::vector<int> ids = Ids();
        EXPECT_EQ(ids, WalkedIds());
        const std::unique_ptr<int[]> array = collection->GetIdArray();
        EXPECT_EQ(std::vector<int>(array.get() + 1, array.get() + 1 + array[0]), ids);
        // Drops the rows left by earlier adds and removals, which would otherwise mix with the
        // contents row.
        recorder->Take();
        // The collection must not be empty here: it would send nothing, while the check below
        // expects one row.
        collection->SendContentsTo(recorder->Cookie());
        // The braces make two elements, kind 0 and the count, rather than a vector of a given
        // length. The ids follow.
        std::vector<std::uintptr_t> sent{0, ids.size()};
        sent.insert(sent.end(), ids.begin(), ids.end());
        EXPECT_EQ(recorder->Take(), Lists{sent});
        return ids;
    };
    // A failed assertion leaves this helper but not the test that calls it.
    const auto remove = [this](std::initializer_list<int> keys) {
        for (const int n : keys)
            ASSERT_TRUE(collection->RemoveByKey(Key(n).c_str()));
    };
    // Names run against the ids: object 1 is named h and object 8 is named a. Sorting by name
    // therefore reverses the list.
    for (int n = 1; n <= 8; ++n)
        AddNew(n, std::string(1, static_cast<char>('i' - n)));
    collection->SetSortCallback(
        [](CLiveObject* a, CLiveObject* b, std::uintptr_t) {
            return static_cast<TestObject*>(a)->Name() < static_cast<TestObject*>(b)->Name() ? 1 : 0;
        },
        0);
    collection->Resort();
    EXPECT_EQ(shown(), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
    // Takes ids from the front and the middle of the eight, leaving 6, 4, 3, 2, 1.
    remove({7, 5, 8});
    EXPECT_EQ(shown(), (std::vector<int>{6, 4, 3, 2, 1}));
    remove({2, 1}); // more gaps than ids: closed up
    EXPECT_EQ(shown(), (std::vector<int>{6, 4, 3}));
    remove({4});
    // Adds go behind 6 and 3 whatever their names are, until the next Resort.
    AddNew(9, "a");
    AddNew(10, "z");
    EXPECT_EQ(shown(), (std::vector<int>{6, 3, 9, 10}));
    // Names are now a for 9, c for 6, f for 3 and z for 10, which gives 9, 6, 3, 10.
    collection->Resort();
    EXPECT_EQ(shown(), (std::vector<int>{9, 6, 3, 10}));
    // A removal and an add right before a re-sort: 6 must not come back, and 11, named b, must
    // land between 9 and 3.
    remove({6});
    AddNew(11, "b");
    collection->Resort();
    EXPECT_EQ(shown(), (std::vector<int>{9, 11, 3, 10}));
    remove({9, 10});
    EXPECT_EQ(shown(), (std::vector<int>{11, 3}));
    collection->RemoveAll();
    // After RemoveAll the list is built anew, but the id is 12, as eleven were given out before.
    AddNew(12);
    EXPECT_EQ(shown(), (std::vector<int>{12}));
}

// Code the collection does not know (a sort callback, an object's destructor)
// runs with the collection's lock let go: it may call back in, and take the
// collection manager's lock, which ranks below the collection's.
TEST_F(LiveCollectionTest, CallerCodeRunsWithTheCollectionsLockLetGo)
{
    // Named c, b and a, so sorting turns 1, 2, 3 into 3, 2, 1.
    for (int n = 1; n <= 3; ++n)
        collection->AddObject(new LookingBackObject(Key(n).c_str(), std::string(1, static_cast<char>('d' - n))));
    // The callback captures nothing, so it reaches the collection through a static pointer.
    static CSelfManagedCollection* sorting = nullptr;
    sorting = collection.get();
    // The count test makes the add happen once, because the count is 4 from then on. The new
    // object is also named a, so had it taken part in this sort it would stand next to 3. It ends
    // up last instead, as 3, 2, 1, 4.
    collection->SetSortCallback(
        [](CLiveObject* a, CLiveObject* b, std::uintptr_t) {
            // Re-entering while it sorts: the new object follows the sorted ones.
            if (sorting->GetCount() == 3 && CLiveCollectionManager::GetInstance()->FindCollection("Test Collection"))
                sorting->AddObject(new TestObject(Key(9).c_str(), "a"));
            return static_cast<TestObject*>(a)->Name() < static_cast<TestObject*>(b)->Name() ? 1 : 0;
        },
        0);
    collection->Resort();
    EXPECT_EQ(Ids(), (std::vector<int>{3, 2, 1, 4}));
    EXPECT_EQ(WalkedIds(), Ids());

    // Four objects were held, so the destructor of the removed one sees three.
    ASSERT_TRUE(collection->RemoveByKey(Key(2).c_str()));
    EXPECT_EQ(g_countSeen, 3);
    collection->RemoveAll();
    // RemoveAll empties the list before it lets the objects go, so their destructors see no
    // elements left.
    EXPECT_EQ(g_countSeen, 0);
    // Three objects that look back, plus the one added by the callback.
    EXPECT_EQ(g_destroyed, 4);
}

TEST_F(LiveCollectionTest, ASecondObjectUnderAHeldKeyCanStillBeRemoved)
{
    auto* first = new TestObject(Key(7).c_str());
    auto* second = new TestObject(Key(7).c_str());
    // Adding under a key already held is not refused: the second object gets its own id and both
    // count.
    const int firstId = collection->AddObject(first);
    const int secondId = collection->AddObject(second);
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(collection->GetCount(), 2);
    EXPECT_EQ(collection->FindId(Key(7).c_str()), firstId) << "lookups find the earlier object";
    CLiveObjectManager* manager = collection->GetManager();
    EXPECT_EQ(manager->GetCount(), 2u);

    // RemoveByKey takes out one object, the earlier one. The second then answers to the key and
    // needs a call of its own.
    ASSERT_TRUE(collection->RemoveByKey(Key(7).c_str()));
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(manager->Find(Key(7).c_str()), second) << "a destroyed object erases only its own entry";
    EXPECT_EQ(collection->FindId(Key(7).c_str()), secondId);
    ASSERT_TRUE(collection->RemoveByKey(Key(7).c_str()));
    EXPECT_EQ(collection->GetCount(), 0);
    EXPECT_EQ(manager->GetCount(), 0u);
    EXPECT_EQ(g_destroyed, 2);
    // Each removal fires its own row, with ids 1 and 2 in turn, although the key was the same.
    EXPECT_EQ(recorder->Take(), (Lists{{0, 1, 1}, {0, 1, 2}, {1, 1, 1}, {1, 1, 2}}));
}

TEST_F(LiveCollectionTest, DestroyingASelfManagedCollectionReleasesItsObjects)
{
    for (int n = 1; n <= 3; ++n)
        AddNew(n);
    CLiveObject* raw = nullptr;
    EXPECT_TRUE(collection->GetObjectById(2, &raw));
    CLiveObjectPtr<CLiveObject> kept;
    // Attach takes over the reference that the lookup handed out; adding another would keep the
    // object alive after Reset.
    kept.Attach(raw);

    recorder.reset();
    auto watcher = std::make_unique<ChangeRecorder>(*collection);
    CLiveEvent* event = nullptr;
    // The test holds its own reference to the event while the collection is destroyed, and gives
    // it back after the watcher has unsubscribed.
    collection->GetEvent(&event);
    collection.reset();
    Lists fired = watcher->Take();
    // Destruction fires two removed rows: one naming all three objects, then one with a count of
    // 0.
    EXPECT_EQ(fired, (Lists{{1, 3, 1, 2, 3}, {1, 0}}));
    EXPECT_EQ(g_destroyed, 2) << "the held object outlives its collection and manager";
    // The object's link to the manager is cleared, so its later release does not reach for a
    // manager that no longer exists.
    EXPECT_EQ(kept->GetManager(), nullptr);
    kept.Reset();
    EXPECT_EQ(g_destroyed, 3);
    watcher.reset();
    event->Release();
}

TEST(BaseCollectionTest, AddAndInsert)
{
    CBaseCollection plain("plain");
    // Lives on the stack, so the refused add must leave it without a reference: a final release
    // would try to delete it.
    TestObject loose(Key(1).c_str());
    EXPECT_EQ(plain.AddObject(&loose), -1) << "no manager attached";
    EXPECT_EQ(plain.AddObject(nullptr), -1);
    EXPECT_EQ(plain.InsertObject(nullptr), -1);
    EXPECT_EQ(plain.GetCount(), 0);

    std::unique_ptr<CSelfManagedCollection> source(CSelfManagedCollection::Create("source"));
    std::unique_ptr<CSelfManagedCollection> target(CSelfManagedCollection::Create("target"));
    auto* object = new TestObject(Key(2).c_str());
    source->AddObject(object);
    EXPECT_EQ(object->GetManager(), source->GetManager());
    // Inserting shares an object that belongs to another collection. It adds a reference but does
    // not register the object with the target's manager.
    EXPECT_NE(target->InsertObject(object), -1);
    EXPECT_EQ(object->GetManager(), source->GetManager()) << "inserting keeps the manager";
    EXPECT_EQ(object->GetRefCount(), 2);
    // Destroying the target gives back its own reference and leaves the one held by source.
    target.reset();
    EXPECT_EQ(object->GetRefCount(), 1);
}

TEST(LiveObjectManagerTest, AnObjectRegisteredAgainLeavesNoStaleEntry)
{
    g_destroyed = 0;
    CLiveObjectManager first;
    {
        CLiveObjectManager second;
        auto* object = new TestObject(Key(3).c_str());
        first.Add(object);
        // Registering with a second manager takes the object out of the first.
        second.Add(object);
        EXPECT_EQ(first.GetCount(), 0u);
        EXPECT_EQ(second.Find(Key(3).c_str()), object);
        // A new object starts at a count of zero and registration adds none. This pair therefore
        // takes the count to 1 and back to 0, which destroys the object and erases its entry in
        // the second manager.
        object->AddRef();
        object->Release();
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_EQ(second.GetCount(), 0u);
    }
    EXPECT_EQ(first.Find(Key(3).c_str()), nullptr);
}

TEST(LiveCollectionManagerTest, FindsByKeyIgnoringCaseAndForgetsDestroyedCollections)
{
    CLiveCollectionManager owned;
    // The manager must be current before the collections are created, so that GetInstance returns
    // the one that finds them.
    const CurrentInstance<CLiveCollectionManager>::Scope current(owned);
    CLiveCollectionManager* manager = CLiveCollectionManager::GetInstance();
    const CLiveCollection* gone = nullptr;
    {
        std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create("AlbumCollection"));
        std::unique_ptr<CSelfManagedCollection> files(CSelfManagedCollection::Create("FileCollection"));
        EXPECT_EQ(manager->FindCollection("albumcollection"), albums.get());
        EXPECT_EQ(manager->FindCollection("FILECOLLECTION"), files.get());
        EXPECT_EQ(manager->FindCollection("FileCollectio"), nullptr) << "whole texts compare";

        files->AddObject(new TestObject(Key(9).c_str()));
        ChangeRecorder recorder(*files);
        // The result tells whether some collection held the key. Key 9 is in files alone, so one
        // changed row appears; key 8 is nowhere.
        EXPECT_TRUE(manager->NotifyChangedEverywhere(Key(9).c_str()));
        EXPECT_FALSE(manager->NotifyChangedEverywhere(Key(8).c_str()));
        EXPECT_EQ(recorder.Take(), (Lists{{2, 1, 1}}));
        EXPECT_TRUE(manager->NotifyChangedIfRegistered(files.get(), Key(9).c_str()));
        EXPECT_EQ(recorder.Take(), (Lists{{2, 1, 1}}));

        // A key held twice in one collection and once in another leaves both.
        files->AddObject(new TestObject(Key(9).c_str()));
        files->AddObject(new TestObject(Key(7).c_str()));
        albums->AddObject(new TestObject(Key(9).c_str()));
        // Files holds key 9 twice and key 7 once, albums holds key 9 once. One call takes out all
        // three objects, leaving files with 1 and albums with 0, and a repeat finds nothing.
        EXPECT_TRUE(manager->RemoveByKeyEverywhere(Key(9).c_str()));
        EXPECT_EQ(files->GetCount(), 1);
        EXPECT_EQ(albums->GetCount(), 0);
        EXPECT_FALSE(manager->RemoveByKeyEverywhere(Key(9).c_str()));
        // Kept as an address for the last check. The collection behind it ends with this block, so
        // the call there must compare the pointer with the registered ones and not follow it.
        gone = albums.get();
    }
    EXPECT_EQ(manager->FindCollection("AlbumCollection"), nullptr);
    // Work that outlived its window's collection tells nobody.
    EXPECT_FALSE(manager->NotifyChangedIfRegistered(gone, Key(9).c_str()));
}

TEST(LiveCollectionFunctionsTest, ClearCollectionLeavesTheRemovalsQueued)
{
    g_recordsFreed = 0;
    std::unique_ptr<CSelfManagedCollection> contacts(CSelfManagedCollection::Create("ContactCollection"));
    for (int n = 1; n <= 3; ++n)
        contacts->AddObject(new TestObject(Key(n).c_str()));
    // Becomes id 4 under the same key as id 2. A clear that went by key and removed one object
    // each time could leave it behind.
    contacts->AddObject(new TestObject(Key(2).c_str()));  // a shared key is cleared too
    ChangeRecorder recorder(*contacts);

    // FindContactObject searches the collection this global points to, so the pointer must be set
    // back to null before the collection goes.
    ContactCollection = contacts.get();
    // The trailing text does not matter, as the first 32 characters make up the key.
    CLiveObject* found = FindContactObject((Key(3) + "trailing text").c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetRefCount(), 2);
    found->Release();
    EXPECT_EQ(FindContactObject(Key(5).c_str()), nullptr);

    // With the flag set, FreeRecord runs for each of the four objects. Notification is left off
    // afterwards, so the removals stay pending until the caller turns it on.
    ClearCollection(contacts.get(), true);
    EXPECT_EQ(contacts->GetCount(), 0);
    EXPECT_EQ(g_recordsFreed, 4);
    EXPECT_FALSE(contacts->GetNotify());
    EXPECT_EQ(recorder.Take(), Lists{});
    contacts->SetNotify(true);
    // Turning notification on fires the whole clear as one row with four ids.
    EXPECT_EQ(recorder.Take(), (Lists{{1, 4, 1, 2, 3, 4}}));

    ContactCollection = nullptr;
    EXPECT_EQ(FindContactObject(Key(3).c_str()), nullptr);
}

// Windows and workers look objects up and release them while the dispatcher
// adds and removes: every object is destroyed exactly once.
TEST(LiveCollectionConcurrencyTest, ObjectsComeAndGoAcrossThreads)
{
    g_destroyed = 0;
    std::unique_ptr<CSelfManagedCollection> collection(CSelfManagedCollection::Create("busy"));
    ChangeRecorder recorder(*collection);
    // Each odd number removes the even one before it, so 200 of the 400 objects are left at the
    // end.
    constexpr int kObjects = 400;
    std::atomic<bool> done{false};
    collection->SetSortCallback(
        [](CLiveObject* a, CLiveObject* b, std::uintptr_t) {
            // The arguments are swapped, which reverses the order of CompareLiveKeys.
            return CompareLiveKeys(b->GetKey().text, a->GetKey().text) < 0 ? 1 : 0;
        },
        0);

    std::thread writer([&] {
        for (int n = 0; n < kObjects; ++n) {
            collection->AddObject(new TestObject(Key(n).c_str()));
            if (n % 2)
                collection->RemoveByKey(Key(n - 1).c_str());
            // Multiples of 50 are even, so the object just added stays until the next round and
            // the change must find it. The readers remove nothing.
            if (n % 50 == 0) {
                collection->SetNotify(false);
                EXPECT_TRUE(collection->NotifyChanged(Key(n).c_str()));
                collection->SetNotify(true);
            }
        }
        done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                std::vector<CLiveObject*> objects;
                // Each object comes with a reference, which may turn out to be the last if the
                // writer removes it meanwhile. ReleaseLiveObjects gives them all back.
                collection->GetObjects(objects);
                ReleaseLiveObjects(objects);
                CLiveObject* object = nullptr;
                // Key 200 is held from round 200 until round 201 removes it, so this lookup mostly
                // misses and now and then races with the removal. The pointer wrapper releases the
                // reference at the end of its block.
                if (collection->GetObjectByKey(Key(kObjects / 2).c_str(), &object)) {
                    CLiveObjectPtr<CLiveObject> held;
                    held.Attach(object);
                }
                collection->Resort();
            }
        });
    }
    // The readers loop until the writer sets done, so the writer is joined first.
    writer.join();
    for (auto& reader : readers)
        reader.join();
    recorder.Take();

    EXPECT_EQ(collection->GetCount(), kObjects / 2);
    collection.reset();
    // The 200 left go with the collection. A total of exactly 400 means that no object leaked and
    // none was destroyed twice.
    EXPECT_EQ(g_destroyed, kObjects);
}
