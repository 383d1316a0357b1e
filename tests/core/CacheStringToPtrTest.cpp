#include "core/live/CacheStringToPtr.h"
#include "core/live/GlobalMemory.h"
#include "core/live/Object.h"
#include "core/live/PermitEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

struct CountedRecord : CObject {
    explicit CountedRecord(int* deleted) : m_deleted(deleted) {}
    ~CountedRecord() override { ++*m_deleted; }
    int* m_deleted;
};

// A record whose CObject part does not start the object, as in a class
// with another base before it; the base's table of virtual functions differs
// from CObject's, so a value read as the wrong part calls the wrong one.
struct Tag {
    virtual int Mark() const { return 7; }
    virtual bool IsMarked() const { return true; }
    virtual ~Tag() = default;
};
struct TaggedRecord : Tag, CountedRecord {
    using CountedRecord::CountedRecord;
};

} // namespace

TEST(CacheStringToPtr, GroupCacheDeletesEveryRecordOnce)
{
    int deleted = 0;
    {
        CCacheGroupGuidToListPtr cache;
        cache.Map().SetAt("A", ObjectValue(new CountedRecord(&deleted)));
        cache.Map().SetAt("B", ObjectValue(new CountedRecord(&deleted)));
        cache.Map().SetAt("NULL", nullptr);
        cache.Map().SetAt("C", ObjectValue(new CountedRecord(&deleted)));
        cache.RemoveAll();
        EXPECT_EQ(deleted, 3);
        EXPECT_TRUE(cache.Map().IsEmpty());

        cache.Map().SetAt("D", ObjectValue(new CountedRecord(&deleted)));
    }
    EXPECT_EQ(deleted, 4);

    CCacheGroupGuidToListPtr empty; // destroying an empty cache does nothing else
}

// What is added is stored as the object it is and deleted as such, whatever
// the class's layout; a value read back is that object, or null for another
// class.
TEST(CacheStringToPtr, AddedObjectsAreReadAndDeletedAsThemselves)
{
    int deleted = 0;
    {
        CCacheGroupGuidToListPtr cache;
        auto* const tagged = new TaggedRecord(&deleted);
        EXPECT_EQ(cache.AddIfAbsent("T", tagged), 1);
        auto* const other = new TaggedRecord(&deleted);
        EXPECT_EQ(cache.AddIfAbsent("T", other), 1); // the key's first object stays
        delete other;
        EXPECT_EQ(deleted, 1);

        void* const value = cache.Map().Lookup("T");
        EXPECT_EQ(ObjectAs<TaggedRecord>(value), tagged);
        EXPECT_EQ(ObjectAs<CountedRecord>(value), tagged);
        ASSERT_NE(ObjectAs<Tag>(value), nullptr);
        EXPECT_TRUE(ObjectAs<Tag>(value)->IsMarked());
        EXPECT_EQ(ObjectAs<TaggedRecord>(cache.Map().Lookup("none")), nullptr);
        CountedRecord plain(&deleted);
        EXPECT_EQ(ObjectAs<TaggedRecord>(ObjectValue(&plain)), nullptr);
    }
    EXPECT_EQ(deleted, 3); // the plain one and the cache's own
}

TEST(CacheStringToPtr, GlobalFreeMapValuesLeavesTheKeys)
{
    CMapStringToPtr map;
    GlobalFreeMapValues(map);
    EXPECT_TRUE(map.IsEmpty());

    map.SetAt("one", GlobalAlloc(300));
    map.SetAt("none", nullptr);
    map.SetAt("two", GlobalAlloc(816));
    GlobalFreeMapValues(map);
    EXPECT_EQ(map.GetCount(), 3u);
    map.RemoveAll();
}

TEST(PermitEntry, FixedFieldsNeverOverflow)
{
    PermitEntry* entry = PermitEntry::Allocate();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name(), "");
    EXPECT_EQ(entry->PermitGuid(), "");
    EXPECT_EQ(entry->isGroup, 0);

    EXPECT_TRUE(entry->SetPermitGuid("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(entry->PermitGuid(), "0123456789ABCDEF0123456789ABCDEF");
    entry->isGroup = 1;

    // A text from outside that is longer than the field is cut, not copied over the next field.
    const std::string longGuid(100, 'G');
    EXPECT_FALSE(entry->SetPermitGuid(longGuid));
    EXPECT_EQ(entry->PermitGuid(), std::string(34, 'G'));
    EXPECT_EQ(entry->isGroup, 1);

    const std::string longName(400, 'n');
    EXPECT_FALSE(entry->SetName(longName));
    EXPECT_EQ(entry->Name(), std::string(260, 'n'));
    EXPECT_EQ(entry->PermitGuid(), std::string(34, 'G'));

    // A name cut in the middle of a two-byte character loses the whole character.
    std::string accented(259, 'a');
    accented += "\xc3\xa9\xc3\xa9";
    EXPECT_FALSE(entry->SetName(accented));
    EXPECT_EQ(entry->Name(), std::string(259, 'a'));
    EXPECT_TRUE(entry->SetName("Family"));
    EXPECT_EQ(entry->Name(), "Family");
    EXPECT_EQ(entry->name[7], '\0'); // the rest of the old text is cleared

    GlobalFree(entry);
}

TEST(FixedText, Bounds)
{
    char field[4];
    std::memset(field, 'x', sizeof field);
    EXPECT_TRUE(CopyFixedText(field, "abc"));
    EXPECT_EQ(FixedTextView(field), "abc");
    EXPECT_FALSE(CopyFixedText(field, "abcd"));
    EXPECT_EQ(FixedTextView(field), "abc");
    EXPECT_TRUE(CopyFixedText(field, ""));
    EXPECT_EQ(FixedTextView(field), "");
    ASSERT_TRUE(CopyFixedText(field, "abc"));
    EXPECT_TRUE(CopyFixedText(field, std::string_view())) << "an empty view without a pointer, as an empty field gives";
    EXPECT_EQ(FixedTextView(field), "");
    EXPECT_FALSE(CopyFixedText(field, 0, "a"));

    const char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(FixedTextView(unterminated), "abc");
}
