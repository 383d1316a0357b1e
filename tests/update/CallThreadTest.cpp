/*
 * Checks two helpers of the update session: CallThread, which runs a target's execute and hands
 * what it throws to errorSink, and the linked list of update records. The thread tests look at the
 * target only after the CallThread has been joined or destroyed, since both wait for the run. The
 * list test pins down which texts a copy owns.
 */
#include "adbanner/support/ZepaException.h"
#include "update/session/CallTarget.h"
#include "update/session/CallThread.h"
#include "update/session/UpdateList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

// Counts its runs; throws what `throwWhat` says.
class Target : public CallTarget {
public:
    // The argument must point to an int that lives until the run is over. 1 throws a plain int, 2
    // a heap-allocated ZepaException, which errorSink takes over and later deletes.
    void execute(void* argument) override
    {
        const int what = *static_cast<int*>(argument);
        ++runs;
        if (what == 1)
            throw 7;
        if (what == 2)
            throw new ZepaException("own error");
    }
    void errorSink(ZepaException* error) override { sunk.reset(error); }

    // Atomic because the worker counts and the test's own thread reads.
    std::atomic<int> runs{0};
    std::unique_ptr<ZepaException> sunk;
};

TEST(CallThreadTest, ErrorsReachTheSink)
{
    Target target;
    int what = 1;
    {
        CallThread thread(&target, &what);
        thread.start();
    }
    ASSERT_NE(target.sunk, nullptr);
    // A thrown 7 carries no text, so CallThread makes up the exception itself; in the second run
    // the target's own message arrives.
    EXPECT_EQ(target.sunk->getMessage(), "CallThread::execute()");
    EXPECT_EQ(target.sunk->getLocation(), "unknownSystemExceptionType");
    EXPECT_EQ(target.sunk->getKind(), "errorStop");
    EXPECT_EQ(target.sunk->getTypeName(), "");
    what = 2;
    {
        CallThread thread(&target, &what);
        thread.start();
    }
    EXPECT_EQ(target.sunk->getMessage(), "own error");
}

TEST(CallThreadTest, StartingAgainWaitsForTheRunBefore)
{
    Target target;
    int what = 0;
    CallThread thread(&target, &what);
    thread.start();
    thread.start();
    int other = 0;
    // Two starts and one run make 3, so no call is dropped while an earlier one is busy.
    thread.run(&target, &other);
    thread.join();
    EXPECT_EQ(target.runs, 3);
}

TEST(UpdateListTest, CopiesAreDeepAndListsEndInAnEmptyNode)
{
    ProductUpdateList* list = newUpdateList();
    EXPECT_EQ(countUpdateRecords(list), 0);
    char16_t title[] = u"Title";
    char16_t free[] = u"Free";
    char16_t premium[] = u"Premium";
    char16_t path[] = u"/tmp/x";
    char guid[] = "{A}", url[] = "http://x", locale[] = "en", state[] = "1", version[] = "2.0";
    ProductUpdateRecord record{};
    record.guid = guid;
    record.downloadUrl = url;
    record.downloadSize = 5;
    record.installerPath = path;
    record.title = title;
    record.descriptionFree = free;
    record.descriptionPremium = premium;
    // Points at another text of the same record, so the copy must point at its own premium text
    // and not at this one.
    record.chosenDescription = premium;
    record.locale = locale;
    record.state = state;
    record.version = version;
    appendRecordCopy(record, list);
    record.chosenDescription = nullptr;
    appendRecordCopy(record, list);
    EXPECT_EQ(countUpdateRecords(list), 2);
    const ProductUpdateRecord& copy = *list->record;
    EXPECT_NE(copy.guid, guid);
    EXPECT_STREQ(copy.guid, "{A}");
    // The installer path is left out of the copy, although the source has one.
    EXPECT_EQ(copy.installerPath, nullptr);
    EXPECT_EQ(copy.descriptionDefault, nullptr);
    EXPECT_EQ(copy.chosenDescription, copy.descriptionPremium);
    EXPECT_EQ(list->next->record->chosenDescription, nullptr);
    EXPECT_EQ(copy.licenseUrl, nullptr);
    // Three nodes: two records and the empty end.
    ASSERT_NE(list->next->next, nullptr);
    EXPECT_EQ(list->next->next->record, nullptr);
    EXPECT_EQ(list->next->next->next, nullptr);
    // Look-ups compare exactly.
    EXPECT_EQ(findUpdateRecord("{A}", "1", "en", list), list->record);
    EXPECT_EQ(findUpdateRecord("{A}", "1", "EN", list), nullptr);
    // An installer path given to a record is freed with its list.
    list->record->installerPath = copyWideText(std::u16string_view(u"/tmp/aax.exe"));
    freeUpdateList(list);
}

} // namespace
