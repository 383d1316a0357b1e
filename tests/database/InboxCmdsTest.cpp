/*
 * Checks the commands for received items, stored message texts and the address book against a real
 * database. A test adds rows, runs a command through its DB_ call or directly for its own result,
 * and then reads back either through another command or straight from the stored column. The two
 * kinds of text differ: an inbox item's block holds exactly the bytes given, while a Msg text is
 * stored with one ending zero. Inbox commands that look up or update also demand a well-formed
 * UniGuid, which deletion does not.
 */
#include "core/live/CacheStringToPtr.h"
#include "core/live/MapStringToPtr.h"
#include "core/live/Object.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/inbox/InboxCmds.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "tests/database/StoredBlob.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/FunctionCmd.h"
#include "tests/database/RunNow.h"
#include "tests/support/RecordFunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace tulk::test;

namespace {

// The item's text as the inbox stores it on arrival: its bytes, no ending zero.
int UpdateText(const CT_InBox& item, const std::string& text)
{
    // The length goes along with the pointer, so zeros inside the text are kept. An empty text
    // gives length 0, and the command then writes the item's columns instead of its block.
    return tulk::test::RunNow<CUpdateInboxCmd>(&item, text.data(), static_cast<int>(text.size()));
}

// Both keys are 32 hex digits in capitals, the form the inbox commands accept.
constexpr const char* kItem = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kOther = "FEDCBA9876543210FEDCBA9876543210";

class InboxCmdsTest : public DispatchFixture {
protected:
    // Fills the caller's record, which can then be changed and passed to the commands. Adding does
    // not check the UniGuid, so tests can also store malformed ones.
    static void AddItem(CT_InBox& item, const std::string& uniGuid, const std::string& alias = "alias")
    {
        item.UniGuid.SetValue(uniGuid);
        item.SenderAlias.SetValue(alias);
        item.ReadStatus.SetValue("0000");
        ASSERT_EQ(DB_AddRecord(&item), 1);
    }

    // Adds a row without a text. It has to come before an update, because updating a sequence that
    // has no row adds nothing.
    static void AddMsg(const std::string& sequence)
    {
        CT_Msg row;
        row.Sequence.SetValue(sequence);
        ASSERT_EQ(DB_AddRecord(&row), 1);
    }

    // Reads the column by the database's path and not through the inbox commands, so it shows what
    // is stored and not what they make of it. It waits first, so that no command is still at work.
    // No value means that no block was stored; an empty string means a block of length zero.
    std::optional<std::string> InboxBlob(const std::string& uniGuid) const
    {
        EXPECT_TRUE(WaitForDatabaseIdle());
        return StoredBlob(MainPath(), "InBox", "TextDataBlock", "UniGuid", uniGuid);
    }

    std::optional<std::string> MsgBlob(const std::string& sequence) const
    {
        EXPECT_TRUE(WaitForDatabaseIdle());
        return StoredBlob(MainPath(), "Msg", "Text", "Sequence", sequence);
    }

    // A column of the row of the UniGuid as the database has it (the
    // UniGuid empty when there is no row).
    template <class Field>
    static std::string ReadColumn(const std::string& uniGuid, Field CT_InBox::*column)
    {
        // For a missing row the command also answers 1 and leaves this fresh record alone, so the
        // column comes back empty. The GUID must be well formed, or the result is 0.
        CT_InBox row;
        CGetMatchingUniGuidCmd get(uniGuid, &row);
        EXPECT_EQ(RunForResult(get), 1);
        return (row.*column).GetValue();
    }
};

TEST_F(InboxCmdsTest, InboxTextIsStoredAndReadWithoutTerminator)
{
    CT_InBox item;
    AddItem(item, kItem);
    ASSERT_EQ(UpdateText(item, "hello"), 1);
    EXPECT_EQ(InboxBlob(kItem), std::string("hello"));

    char* data = nullptr;
    int length = -1;
    ASSERT_EQ(DB_GetInboxText(&item, &data, &length), 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(data, 5), "hello");
    // The block belongs to the caller, who releases it with free.
    std::free(data);

    // Bytes past a zero are kept as they are: the block is not a C text.
    const std::string binary("a\0b", 3);
    ASSERT_EQ(UpdateText(item, binary), 1);
    EXPECT_EQ(InboxBlob(kItem), binary);
}

TEST_F(InboxCmdsTest, UpdatesWithoutTextLeaveTheBlobAndWriteTheColumns)
{
    CT_InBox item;
    AddItem(item, kItem);
    ASSERT_EQ(UpdateText(item, "kept"), 1);

    item.SenderAlias.SetValue("renamed");
    // Length 0 selects the columns: the new alias is written and the block keeps "kept".
    ASSERT_EQ(UpdateText(item, ""), 1);
    EXPECT_EQ(ReadColumn(kItem, &CT_InBox::SenderAlias), "renamed");
    item.ReadStatus.SetValue("0001");
    ASSERT_EQ(DB_UpdateInboxItem(&item), 1);
    EXPECT_EQ(ReadColumn(kItem, &CT_InBox::ReadStatus), "0001");
    EXPECT_EQ(InboxBlob(kItem), std::string("kept"));

    // The text form writes the blob only.
    item.SenderAlias.SetValue("not written");
    ASSERT_EQ(UpdateText(item, "new"), 1);
    EXPECT_EQ(ReadColumn(kItem, &CT_InBox::SenderAlias), "renamed");
    EXPECT_EQ(InboxBlob(kItem), std::string("new"));
}

TEST_F(InboxCmdsTest, MissingOrEmptyInboxTextGivesNothing)
{
    CT_InBox item;
    AddItem(item, kItem);
    // A pointer that is not null and a length of -1 show that the command resets both even when it
    // finds nothing. The pointer is never read or freed.
    char* data = reinterpret_cast<char*>(&item);
    int length = -1;
    EXPECT_EQ(DB_GetInboxText(&item, &data, &length), 0) << "never stored";
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);

    // The update command leaves the block alone at length 0, so a zero-length block has to be
    // written through SetBlob itself.
    FunctionCmd empty([&] {
        return GetLiveDB()->SetBlob("", 0, item, &item.TextDataBlock, &item.UniGuid, kItem) ? 1 : 0;
    });
    ASSERT_TRUE(RunDbCommandNow(empty));
    ASSERT_EQ(InboxBlob(kItem), std::string());
    // A block of length zero is answered just like one never stored: 0, a null pointer and length
    // 0.
    EXPECT_EQ(DB_GetInboxText(&item, &data, &length), 0) << "zero-length block";
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);

    CT_InBox unknown;
    unknown.UniGuid.SetValue(kOther);
    EXPECT_EQ(DB_GetInboxText(&unknown, &data, &length), 0) << "no row";
    EXPECT_EQ(DB_GetInboxText(nullptr, &data, &length), 0);
    EXPECT_EQ(DB_GetInboxText(&item, nullptr, &length), 0);
    EXPECT_EQ(DB_GetInboxText(&item, &data, nullptr), 0);
}

// A UniGuid arrives from a peer: only a GUID text may key a lookup, an update
// or a map entry, whatever the row holds.
TEST_F(InboxCmdsTest, OnlyGuidTextsKeyInboxItems)
{
    CT_InBox good;
    AddItem(good, kItem);
    // The keys are a text with quotes, a GUID in small letters, an empty text and one of four
    // digits. Each is stored as a row first, so a refusal comes from the key's form and not from a
    // missing row.
    for (const std::string bad : {"x' OR '1'='1", "0123456789abcdef0123456789abcdef", "", "0123"}) {
        SCOPED_TRACE(bad);
        CT_InBox item;
        AddItem(item, bad, "peer");
        item.SenderAlias.SetValue("changed");

        CUpdateInboxCmd update(&item, nullptr, 0);
        EXPECT_EQ(RunForResult(update), 0);
        // The form that writes the block is refused as well, so the column still has no value.
        CUpdateInboxCmd text(&item, "t", 1);
        EXPECT_EQ(RunForResult(text), 0);
        EXPECT_EQ(InboxBlob(bad), std::nullopt);

        CT_InBox found;
        CGetMatchingUniGuidCmd get(bad, &found);
        EXPECT_EQ(RunForResult(get), 0);
        EXPECT_TRUE(found.UniGuid.GetValue().empty());

        char* data = nullptr;
        int length = 0;
        CGetTextBlobCmd read(&item, &data, &length);
        EXPECT_EQ(RunForResult(read), 0);

        // Deleting takes any key, so that a bad row can be removed.
        CDeleteInboxItemCmd remove(&item);
        EXPECT_EQ(RunForResult(remove), 1);
    }
    const CT_InBox columns;
    // Each turn added one row and deleted it again, so only the good item is left.
    EXPECT_EQ(DB_CountAllRows(&columns), 1);

    CT_InBox malformed;
    AddItem(malformed, "not a guid", "peer");
    CCacheGroupGuidToListPtr inbox;
    ASSERT_EQ(DB_FetchInbox(&inbox), 1);
    // The table has two rows now, but the malformed one is passed over and gets no entry.
    ASSERT_EQ(inbox.Map().GetCount(), 1u);
    EXPECT_NE(inbox.Map().Lookup(kItem), nullptr);
}

TEST_F(InboxCmdsTest, FetchInboxFillsAndReplacesEntries)
{
    CCacheGroupGuidToListPtr inbox;
    ASSERT_EQ(DB_FetchInbox(&inbox), 1);
    EXPECT_TRUE(inbox.Map().IsEmpty()) << "empty table";

    CT_InBox first;
    AddItem(first, kItem, "one");
    CT_InBox second;
    AddItem(second, kOther, "two");
    ASSERT_EQ(DB_FetchInbox(&inbox), 1);
    ASSERT_EQ(inbox.Map().GetCount(), 2u);
    const auto* one = ObjectAs<const CT_InBox>(inbox.Map().Lookup(kItem));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->SenderAlias.GetValue(), "one");

    first.SenderAlias.SetValue("renewed");
    ASSERT_EQ(DB_UpdateInboxItem(&first), 1);
    // Fetching again into a filled map renews the entry under the same key: the count stays 2 and
    // the alias is the new one.
    ASSERT_EQ(DB_FetchInbox(&inbox), 1);
    ASSERT_EQ(inbox.Map().GetCount(), 2u);
    EXPECT_EQ(ObjectAs<const CT_InBox>(inbox.Map().Lookup(kItem))->SenderAlias.GetValue(), "renewed");

    EXPECT_EQ(DB_FetchInbox(nullptr), 1) << "posted; the command refuses";
}

TEST_F(InboxCmdsTest, DeleteInboxItemRemovesItsRow)
{
    CT_InBox first;
    AddItem(first, kItem);
    CT_InBox second;
    AddItem(second, kOther);
    ASSERT_EQ(DB_DeleteInboxItem(&first), 1);
    // An empty UniGuid from ReadColumn means that the row is gone.
    EXPECT_TRUE(ReadColumn(kItem, &CT_InBox::UniGuid).empty());
    EXPECT_EQ(ReadColumn(kOther, &CT_InBox::UniGuid), kOther);
    // Deleting and updating answer 0 for a null item, unlike DB_FetchInbox, which answers 1 for a
    // null map.
    EXPECT_EQ(DB_DeleteInboxItem(nullptr), 0);
    EXPECT_EQ(DB_UpdateInboxItem(nullptr), 0);
}

TEST_F(InboxCmdsTest, GetMatchingUniGuidLeavesRecordWhenNoRow)
{
    CT_InBox stored;
    AddItem(stored, kItem, "sender");
    CT_InBox record;
    record.SenderAlias.SetValue("as before");
    // Finding no row is not a failure: the result is 1 and the record keeps its values. A caller
    // has to look at the record to tell whether a row was found.
    CGetMatchingUniGuidCmd missing(kOther, &record);
    EXPECT_EQ(RunForResult(missing), 1);
    EXPECT_EQ(record.SenderAlias.GetValue(), "as before");
    CGetMatchingUniGuidCmd found(kItem, &record);
    EXPECT_EQ(RunForResult(found), 1);
    EXPECT_EQ(record.SenderAlias.GetValue(), "sender");
    CGetMatchingUniGuidCmd noRecord(kItem, nullptr);
    EXPECT_EQ(RunForResult(noRecord), 0);
}

TEST_F(InboxCmdsTest, StoredTextKeepsOneTerminatingZero)
{
    AddMsg("0001");
    // Three characters are stored as four bytes, and reading takes the zero off again.
    ASSERT_EQ(tulk::test::RunNow<CUpdateMsgCmd>("0001", "abc"), 1);
    EXPECT_EQ(MsgBlob("0001"), std::string("abc\0", 4));
    std::string text = "stale";
    int exists = -1;
    ASSERT_EQ(DB_GetMsg("0001", &text, &exists), 1);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(exists, 1);

    // Here an empty text does overwrite the earlier one, leaving a single zero byte.
    ASSERT_EQ(tulk::test::RunNow<CUpdateMsgCmd>("0001", ""), 1);
    EXPECT_EQ(MsgBlob("0001"), std::string(1, '\0'));
    ASSERT_EQ(DB_GetMsg("0001", &text, nullptr), 1);
    EXPECT_EQ(text, "");

    // A stored zero ends the text.
    ASSERT_EQ(tulk::test::RunNow<CUpdateMsgCmd>("0001", std::string("ab\0cd", 5)), 1);
    EXPECT_EQ(MsgBlob("0001"), std::string("ab\0cd\0", 6));
    ASSERT_EQ(DB_GetMsg("0001", &text, nullptr), 1);
    EXPECT_EQ(text, "ab");
}

TEST_F(InboxCmdsTest, StoredTextOfMissingRowOrText)
{
    std::string text = "stale";
    int exists = -1;
    // Without a row the call still answers 1, empties the text and sets exists to 0.
    ASSERT_EQ(DB_GetMsg("0002", &text, &exists), 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(exists, 0);

    // The update runs and answers 1 although it matches no row, so the result does not prove that
    // a text was stored.
    ASSERT_EQ(tulk::test::RunNow<CUpdateMsgCmd>("0002", "lost"), 1);
    const CT_Msg columns;
    EXPECT_EQ(DB_CountAllRows(&columns), 0) << "nothing added";

    AddMsg("0002");
    // A row whose text was never stored gives result 0 but exists 1, which sets it apart from a
    // missing row.
    CGetMsgCmd noText("0002", &text, &exists);
    EXPECT_EQ(RunForResult(noText), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(exists, 1);

    CUpdateMsgCmd noSequence("", "x");
    EXPECT_EQ(RunForResult(noSequence), 0);
    // The text pointer is required, while the exists pointer may be null, as in the reads of the
    // test before.
    CGetMsgCmd noOut("0002", nullptr, &exists);
    EXPECT_EQ(RunForResult(noOut), 0);
}

TEST_F(InboxCmdsTest, AddressBookFetchAndUpdate)
{
    CT_Email entry;
    entry.Guid.SetValue(kItem);
    entry.Name.SetValue("Ann");
    entry.Address.SetValue("ann@example.org");
    ASSERT_EQ(DB_AddRecord(&entry), 1);

    // An apostrophe ends a quoted text in SQL, so this name shows that the update stores it whole.
    entry.Name.SetValue("Ann O'Neil");
    entry.Address.SetValue("ann@example.net");
    CUpdateEmailCmd update(&entry);
    EXPECT_EQ(RunForResult(update), 1);

    CCacheGroupGuidToListPtr addresses;
    ASSERT_EQ(DB_FetchEmails(&addresses), 1);
    ASSERT_EQ(addresses.Map().GetCount(), 1u);
    const auto* stored = ObjectAs<const CT_Email>(addresses.Map().Lookup(kItem));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Name.GetValue(), "Ann O'Neil");
    EXPECT_EQ(stored->Address.GetValue(), "ann@example.net");

    // Without a Guid there is no key for the row, and the update is refused.
    CT_Email noGuid;
    CUpdateEmailCmd refused(&noGuid);
    EXPECT_EQ(RunForResult(refused), 0);
    CUpdateEmailCmd null(nullptr);
    EXPECT_EQ(RunForResult(null), 0);
}

} // namespace
