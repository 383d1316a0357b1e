/*
 * Checks the string lists, whose slots can be read beyond the count, and CFilePtrList, which maps
 * names to objects and deletes the objects it holds. Record adds to a counter of the test when it
 * is destroyed, which shows when the map lets an object go. The map works only after Create(), and
 * a walk is BeginIteration() followed by GetNext() for as long as that returns 1.
 */
#include "core/live/FilePtrList.h"
#include "core/live/Object.h"
#include "core/text/StringList.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Record : CObject {
    Record(std::string name, int* deleted) : m_name(std::move(name)), m_deleted(deleted) {}
    ~Record() override { ++*m_deleted; }
    std::string m_name;
    int* m_deleted;
};

} // namespace

TEST(StringList, StorageBoundsAndGrowth)
{
    CFStringList list;
    EXPECT_EQ(list.GetCount(), 0);
    // Unused slots read as empty text. Only an index outside the 1000 slots of a new list throws,
    // so 999 is the last valid one.
    EXPECT_EQ(list.GetAt(5), "");
    EXPECT_EQ(list.GetAt(999), "");
    EXPECT_THROW(list.GetAt(1000), std::invalid_argument);
    EXPECT_THROW(list.GetAt(-1), std::invalid_argument);

    // One more than the first 1000 slots hold, so the last Add makes the list grow to 1100 and
    // index 1099 becomes valid.
    for (int i = 0; i < 1001; ++i)
        ASSERT_EQ(list.Add("text " + std::to_string(i)), 1);
    EXPECT_EQ(list.GetCount(), 1001);
    EXPECT_EQ(list.GetAt(0), "text 0");
    EXPECT_EQ(list.GetAt(1000), "text 1000");
    // Grown by one step of 100.
    EXPECT_EQ(list.GetAt(1099), "");
    EXPECT_THROW(list.GetAt(1100), std::invalid_argument);
}

TEST(StringList, GuidListCopiesInOrder)
{
    CGuidList guids;
    guids.Add("0123456789ABCDEF0123456789ABCDEF");
    guids.Add("FEDCBA9876543210FEDCBA9876543210");
    // The copy appends to what is there, and it returns the number copied, 2, not the new size of
    // out.
    std::vector<std::string> out{"already there"};
    EXPECT_EQ(CopyGuidListToStrings(guids, out), 2);
    EXPECT_EQ(out, (std::vector<std::string>{"already there", "0123456789ABCDEF0123456789ABCDEF",
                                             "FEDCBA9876543210FEDCBA9876543210"}));
    CGuidList empty;
    EXPECT_EQ(CopyGuidListToStrings(empty, out), 0);
    EXPECT_EQ(out.size(), 3u);
}

TEST(FilePtrList, WithoutMapEverythingFails)
{
    int deleted = 0;
    CFilePtrList list;
    Record record("a", &deleted);
    // The record is a local variable: a refused SetAt must not take it over, since deleting it
    // would be an error.
    EXPECT_EQ(list.SetAt("a", &record), 0);
    EXPECT_EQ(list.Lookup("a"), nullptr);
    EXPECT_EQ(list.BeginIteration(), 0);
    std::string key = "kept";
    CObject* object = nullptr;
    EXPECT_EQ(list.GetNext(key, object), 0);
    EXPECT_EQ(key, "kept");
}

TEST(FilePtrList, OwnsAndIteratesItsObjects)
{
    int deleted = 0;
    {
        CFilePtrList list;
        ASSERT_EQ(list.Create(), 1);
        EXPECT_EQ(list.BeginIteration(), 0);
        std::string key;
        CObject* object = nullptr;
        EXPECT_EQ(list.GetNext(key, object), 0);

        EXPECT_EQ(list.SetAt("null", nullptr), 0);
        // The map owns a record once SetAt has returned 1, so nothing here deletes one.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            EXPECT_EQ(list.SetAt(name, new Record(name, &deleted)), 1);
        EXPECT_EQ(list.Lookup("null"), nullptr);
        EXPECT_EQ(static_cast<Record*>(list.Lookup("b.jpg"))->m_name, "b.jpg");

        // Gathered in a set, because the test does not rely on the order in which the map is
        // walked.
        std::set<std::string> seen;
        ASSERT_EQ(list.BeginIteration(), 1);
        while (list.GetNext(key, object) == 1) {
            EXPECT_EQ(static_cast<Record*>(object)->m_name, key);
            seen.insert(key);
        }
        EXPECT_EQ(seen, (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
        // Walking the map deletes nothing; the three records go with the list at the end of the
        // block.
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 3);
}

TEST(FilePtrList, ReplacingAnObjectDeletesTheOldOne)
{
    int deleted = 0;
    {
        CFilePtrList list;
        ASSERT_EQ(list.Create(), 1);
        auto* first = new Record("first", &deleted);
        ASSERT_EQ(list.SetAt("a.jpg", first), 1);
        // The same object again stays.
        ASSERT_EQ(list.SetAt("a.jpg", first), 1);
        EXPECT_EQ(deleted, 0);
        ASSERT_EQ(list.SetAt("a.jpg", new Record("second", &deleted)), 1);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(static_cast<Record*>(list.Lookup("a.jpg"))->m_name, "second");
    }
    EXPECT_EQ(deleted, 2);
}

TEST(FilePtrList, RemoveAllWithoutDeletionLeavesObjectsToTheCaller)
{
    int deleted = 0;
    // A local object that the list must never delete. The list is destroyed before it, so the
    // entry has to be out of the map by then, which RemoveAll(false) sees to.
    Record kept("kept", &deleted);
    CFilePtrList list;
    EXPECT_EQ(list.Create(), 1);
    EXPECT_EQ(list.SetAt("kept", &kept), 1);
    EXPECT_TRUE(list.BeginIteration());
    list.RemoveAll(false);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(list.Lookup("kept"), nullptr);
    // The walk ended with the entries it was walking.
    std::string key;
    CObject* object = nullptr;
    EXPECT_EQ(list.GetNext(key, object), 0);
}
