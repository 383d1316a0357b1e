/*
 * Runs DownloadFiles and QueueFileDownload against real file and contact records, with a recorder
 * standing in for the download queue. The fixture stores one online and one offline contact and
 * five files that differ in owner, permission and local flag. The recorder and a scripted prompter
 * are the current instances for as long as the fixture lives. The tests pass file GUIDs in, then
 * compare what reached the queue and, for DownloadFiles, which prompts appeared.
 */
#include "app/services/SearchResultLookup.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/ScriptedPromptView.h"
#include "ui/people/FileDownloads.h"
#include "ui/people/HistoryRecorder.h"
#include "ui/people/IFileDownloadQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace file_downloads_test {

const std::string kAnn(32, 'A');  // online
const std::string kBob(32, 'B');  // offline
const std::string kAnnMachine(32, '1');
const std::string kBobMachine(32, '2');
const std::string kFirst(32, 'C');
const std::string kRefused(32, 'D');
const std::string kThird(32, 'E');
const std::string kLocal(32, 'F');
// This GUID and the next two differ from kLocal and from each other only in the last character, so
// a lookup must compare all 32 to tell them apart.
const std::string kBobs = std::string(31, 'F') + "0";
const std::string kUnknown = std::string(31, 'F') + "1";
const std::string kHit = std::string(31, 'F') + "2"; // a search hit of ann's file

struct Queued {
    std::string fileGuid, ownerGuid, name;
    // Memberwise equality lets a test compare the whole queue at once, order included.
    bool operator==(const Queued&) const = default;
};

class Recorder : public IFileDownloadQueue {
public:
    void QueueDownload(const std::string& fileGuid, const std::string& ownerGuid, const std::string& name) override
    {
        queued.push_back({fileGuid, ownerGuid, name});
    }
    std::vector<Queued> queued;
};

// Notes, for each prompt, how many downloads were queued when it showed.
class PromptsAfterQueue : public ScriptedPromptView {
public:
    explicit PromptsAfterQueue(const Recorder& queue) : m_queue(queue) {}
    int Show(const Prompt& prompt, CLiveOption* settings) override
    {
        // Counted before the base class handles the prompt, so the number tells what was queued by
        // the time the member would see it.
        queuedWhenShown.push_back(m_queue.queued.size());
        return ScriptedPromptView::Show(prompt, settings);
    }
    std::vector<std::size_t> queuedWhenShown;

private:
    const Recorder& m_queue;
};

// Hits of the session's search, which the database does not hold.
class SearchHits : public ISearchResultLookup {
public:
    bool FindSearchResultRecord(const std::string& fileGuid, CT_FileInfo& record) const override
    {
        const auto hit = hits.find(fileGuid);
        // On a miss the && stops before CopyTo, so record stays as the caller passed it.
        return hit != hits.end() && hit->second.CopyTo(record);
    }
    std::map<std::string, CT_FileInfo> hits;
};

// Whether the process's history recorder already reported a download of the
// file in this run (asking remembers it as reported from then on).
bool DownloadReported(const std::string& fileGuid)
{
    return CHistoryRecorder::Instance().IsNoticeAlreadySent("0002", fileGuid) == 1;
}

// Contacts' files on a real main database; the queue and the notices recorded.
class FileDownloadsTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        DispatchFixture::SetUp();
        ContactCollection.store(m_contacts.get());
        AddContact(kAnn, kAnnMachine, "0001");
        AddContact(kBob, kBobMachine, "0000");
        AddFile(kFirst, kAnnMachine, kAnn, true);
        AddFile(kRefused, kAnnMachine, kAnn, false);
        AddFile(kThird, kAnnMachine, kAnn, true);
        AddFile(kBobs, kBobMachine, kBob, true);
        // Allowed and owned by the online contact, so only the local flag can keep it out of the
        // queue.
        AddFile(kLocal, kAnnMachine, kAnn, true, true);
        // The prompt about queued downloads carries this key. It starts at 1 so that the prompt
        // shows; a test sets it to 0 to silence it.
        m_settings.RegisterDWORD("ShowDownloadHelper", "Application", 1, false);
    }

    void TearDown() override
    {
        // m_contacts is freed only with the fixture object, after TearDown, so the global pointer
        // must be cleared here or it would outlive the collection.
        ContactCollection.store(nullptr);
        DispatchFixture::TearDown();
    }

    // Stores the contact both as a database row and as a live object. The row is written first,
    // because the move hands the record to the collection and leaves the pointer null. A failed
    // ASSERT leaves only this helper, so SetUp still goes on to its next record.
    void AddContact(const std::string& guid, const std::string& machine, const std::string& status)
    {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->MachineGUID.SetValue(machine);
        record->StatusFlag.SetValue(status);
        ASSERT_EQ(DB_AddRecord(record.get()), 1);
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
    }

    static void AddFile(const std::string& guid, const std::string& machine, const std::string& owner,
                        bool canDownload, bool local = false)
    {
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.OwnerMachineGUID.SetValue(machine);
        file.OwnerClientGUID.SetValue(owner);
        // Named after the first GUID character: kFirst gives "file C.jpg", while kLocal and kBobs
        // both give "file F.jpg" and differ only by GUID.
        file.Name.SetValue("file " + guid.substr(0, 1) + ".jpg");
        file.CanDownload.Set(canDownload);
        file.IsLocalFile.Set(local);
        ASSERT_EQ(DB_AddRecord(&file), 1);
    }

    std::vector<unsigned> Shown() const
    {
        std::vector<unsigned> ids;
        for (const Prompt& prompt : m_view.shown)
            ids.push_back(prompt.stringId);
        return ids;
    }

    const std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create("Contacts")};
    // The order of these members matters: the scopes, the view and the prompter refer to members
    // declared above them. Destruction runs in reverse, so each goes before what it refers to.
    Recorder m_recorder;
    CurrentInstance<IFileDownloadQueue>::Scope m_queueScope{m_recorder};
    CLiveOption m_settings;
    PromptsAfterQueue m_view{m_recorder};
    CPrompter m_prompter{m_view, &m_settings};
    CurrentInstance<CPrompter>::Scope m_prompterScope{m_prompter};
};

// Four GUIDs go in and two downloads come out, in the order given. The refused file is listed
// twice but prompts once, and both prompts find two downloads already queued.
TEST_F(FileDownloadsTest, ARefusedFileSkipsOnlyItselfAndIsToldOnce)
{
    ASSERT_TRUE(DownloadFiles({kFirst, kRefused, kThird, kRefused}));
    EXPECT_EQ(m_recorder.queued,
              (std::vector<Queued>{{kFirst, kAnn, "file C.jpg"}, {kThird, kAnn, "file E.jpg"}}));
    EXPECT_TRUE(DownloadReported(kFirst));
    EXPECT_TRUE(DownloadReported(kThird));
    // Asking marks kRefused as reported too, so a later check in the same process could no longer
    // show that it was not.
    EXPECT_FALSE(DownloadReported(kRefused));
    EXPECT_EQ(Shown(), (std::vector<unsigned>{IDS_DOWNLOADS_REFUSED, IDS_DOWNLOADS_QUEUED}));
    EXPECT_EQ(m_view.shown.back().key, "ShowDownloadHelper");
    EXPECT_EQ(m_view.queuedWhenShown, (std::vector<std::size_t>{2, 2})) << "no notice holds a download back";
}

TEST_F(FileDownloadsTest, NothingAllowedQueuesNothing)
{
    EXPECT_FALSE(DownloadFiles({kRefused, kUnknown}));
    EXPECT_FALSE(DownloadFiles({}));
    EXPECT_TRUE(m_recorder.queued.empty());
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_DOWNLOADS_REFUSED}) << "an unknown file is skipped silently";

    m_settings.SetDWORD("ShowDownloadHelper", 0, 0);
    m_view.shown.clear();
    // One queued file is enough for true, even with an unknown one ahead of it.
    EXPECT_TRUE(DownloadFiles({kUnknown, kThird}));
    EXPECT_TRUE(m_view.shown.empty()) << "the member asked not to be told again";
    EXPECT_EQ(m_recorder.queued.size(), 1U);
}

TEST_F(FileDownloadsTest, OnlyFilesOfOnlineContactsAreQueued)
{
    struct Case {
        const std::string* file;
        bool queued;
    };
    // kLocal fails although its owner is online, kBobs because its owner is offline, and kUnknown
    // because it has no record.
    const Case cases[] = {{&kFirst, true}, {&kLocal, false}, {&kBobs, false}, {&kUnknown, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.file);
        EXPECT_EQ(QueueFileDownload(*c.file), c.queued);
    }
    EXPECT_EQ(m_recorder.queued, (std::vector<Queued>{{kFirst, kAnn, "file C.jpg"}}));
}

// A file the database does not hold is queued from the session's search
// hit of it; the hit tells no download permission, so it is not refused
// here (its owner answers for it). A file neither holds is still skipped.
TEST_F(FileDownloadsTest, ASearchHitWithoutARecordIsQueuedFromTheHit)
{
    SearchHits search;
    CT_FileInfo& hit = search.hits[kHit];
    hit.FileGUID.SetValue(kHit);
    hit.OwnerMachineGUID.SetValue(kAnnMachine);
    hit.OwnerClientGUID.SetValue(kAnn);
    hit.Name.SetValue("found.jpg");
    // Declared after search, so the registration ends before the object it points to is destroyed.
    const CurrentInstance<ISearchResultLookup>::Scope current(search);

    ASSERT_TRUE(DownloadFiles({kUnknown, kHit}));
    EXPECT_EQ(m_recorder.queued, (std::vector<Queued>{{kHit, kAnn, "found.jpg"}}));
    EXPECT_TRUE(DownloadReported(kHit));
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_DOWNLOADS_QUEUED});
}

} // namespace file_downloads_test
