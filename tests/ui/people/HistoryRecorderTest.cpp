/*
 * Checks how a history recorder turns views, downloads and contact actions into notices, and which
 * repeats it holds back. The fixture gives the recorder a callback that flattens each outgoing
 * message into a row of m_sent, so a test makes calls, moves the fake clock, then reads the rows
 * in order. The recorder's memory of what it sent lives in the recorder object and is tried over
 * time, across two recorders and from several threads. The last test sends a real report between
 * two client programs instead.
 */
#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PeerRig.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/people/InboxFixture.h"
#include "ui/people/HistoryRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kOwner(32, 'B');
const std::string kAlbum(32, 'C');
const std::string kFile(32, 'F');
const std::string kZero(32, '0');

// One notice as it would leave: its target and its single item.
struct Sent {
    std::string peer;
    std::string kind;
    std::string contentType, contentGuid, action, userName, alias;
};

class HistoryRecorderTest : public InboxFixture {
protected:
    FakeClock m_clock;
    // The callback writes to m_sent, which is declared after the recorder, so it may run only
    // while the whole fixture exists.
    CHistoryRecorder m_recorder {[this](std::unique_ptr<ccm::message> message, const std::string& peer) {
        // A message of neither kind still adds a row, with the peer and an empty kind, so the size
        // checks count it too.
        Sent sent {peer, "", "", "", "", "", ""};
        if (const auto* users = message->request->Get<ccm::NotifyUserAction>()) {
            // at(0) throws on an empty list, so a notice without an item fails the test instead of
            // reading past the end.
            const ccm::UserAction& item = *users->UserActions.at(0);
            sent = {peer, "user", item.ContentType, item.ContentGUID, item.ActionCode, item.UserName, item.Alias};
        } else if (const auto* contacts = message->request->Get<ccm::NotifyContactAction>()) {
            const ccm::ContactAction& item = *contacts->ContactActions.at(0);
            sent = {peer, "contact", "", "", item.ActionType, item.UserName, item.Alias};
        }
        m_sent.push_back(sent);
    }, m_clock};
    std::vector<Sent> m_sent;
};

TEST_F(HistoryRecorderTest, EachContentAndActionIsReportedOncePerVisit)
{
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    m_clock.Advance(CHistoryRecorder::kQuietPeriod - std::chrono::seconds(1));
    // One second before the quiet period ends the repeat is still held back.
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    m_recorder.RecordUserAction("0001", "0001", kFile, kOwner);
    // The GUID in small letters stands for the same file: this download is sent as the third row,
    // and the one below it in capitals is held back as its repeat.
    m_recorder.RecordUserAction("0001", "0002", std::string(32, 'f'), kOwner);
    m_recorder.RecordUserAction("0001", "0002", kFile, kOwner);
    ASSERT_EQ(m_sent.size(), 3u) << "two views of the album, a view and a download of the file";
    EXPECT_EQ(m_sent[0].peer, kOwner);
    EXPECT_EQ(m_sent[0].kind, "user");
    EXPECT_EQ(m_sent[0].contentType, "0009");
    EXPECT_EQ(m_sent[0].contentGuid, kAlbum);
    EXPECT_EQ(m_sent[0].userName, "ann");
    EXPECT_EQ(m_sent[0].alias, "Ann A.");
    EXPECT_EQ(m_sent[2].action, "0002");
    // With either argument empty the answer is 1, the same as for a notice already sent.
    EXPECT_EQ(m_recorder.IsNoticeAlreadySent("", kFile), 1);
    EXPECT_EQ(m_recorder.IsNoticeAlreadySent("0001", ""), 1);

    // The second recorder shares the clock and m_sent but not the first one's memory, so the album
    // goes out again as the fourth row.
    CHistoryRecorder nextRun([this](std::unique_ptr<ccm::message>, const std::string& peer) {
        m_sent.push_back({peer, "next run", "", "", "", "", ""});
    }, m_clock);
    nextRun.RecordUserAction("0009", "0001", kAlbum, kOwner);
    EXPECT_EQ(m_sent.size(), 4u) << "a new run reports again";

    // Past the quiet period of its last report the album is viewed anew;
    // the file's download, reported later, is still quiet.
    m_clock.Advance(std::chrono::seconds(1));
    // The album's first report is now exactly kQuietPeriod old, which is enough to send it again.
    // The repeat held back one second ago did not restart the period, or this call would be quiet
    // too.
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    m_recorder.RecordUserAction("0001", "0002", kFile, kOwner);
    ASSERT_EQ(m_sent.size(), 5u);
    EXPECT_EQ(m_sent[4].contentGuid, kAlbum);
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    EXPECT_EQ(m_sent.size(), 5u) << "the new visit is quiet in its turn";
}

TEST_F(HistoryRecorderTest, AnonymousBrowsingReportsToTheZeroClientAndStillRemembers)
{
    Settings().SetDWORD("BrowsingBeAnon", 1, true);
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    Settings().SetDWORD("BrowsingBeAnon", 0, true);
    // The option is off again, yet the repeat is held back: the memory does not tell anonymous
    // reports from named ones.
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].peer, kZero);

    m_recorder.SendContactAction(kOwner);
    Settings().SetDWORD("BrowsingBeAnon", 1, true);
    // A contact notice goes to the owner even while browsing is anonymous, unlike the user action
    // above; only the names in it change.
    m_recorder.SendContactAction(kOwner + "-extra");
    ASSERT_EQ(m_sent.size(), 3u);
    EXPECT_EQ(m_sent[1].kind, "contact");
    EXPECT_EQ(m_sent[1].action, "0001");
    EXPECT_EQ(m_sent[1].userName, "ann");
    EXPECT_EQ(m_sent[2].peer, kOwner) << "the address is the GUID's 32 characters";
    EXPECT_EQ(m_sent[2].userName, "Anonymous");
    EXPECT_EQ(m_sent[2].alias, "Anonymous");
}

// Four threads ask about the same 500 contents. Asking also remembers, and both must happen in one
// step: if two threads could each be told 0 for one content, the sum would pass 500.
TEST_F(HistoryRecorderTest, TheMemoryHoldsUnderConcurrentReports)
{
    CHistoryRecorder quiet([](std::unique_ptr<ccm::message>, const std::string&) {}, m_clock);
    // Each thread writes only its own slot, so the counts need no lock; they are read after the
    // joins.
    std::vector<int> fresh(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < fresh.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&quiet, &fresh, t] {
            for (int i = 0; i < 500; ++i)
                fresh[t] += quiet.IsNoticeAlreadySent("0001", std::to_string(i)) == 0 ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(fresh[0] + fresh[1] + fresh[2] + fresh[3], 500) << "each content is fresh exactly once";
}

// Alice opens an album of bob's while he is signed out: the report waits
// its minute for his answer, then goes to him through the server, which
// hands it over at his next sign-in.
TEST(HistoryNoticeRelayTest, AReportToAnOwnerAwayReachesHimThroughTheServer)
{
    PeerRig rig;
    ASSERT_TRUE(rig.IsRunning()) << "the peer rig did not start";
    ASSERT_EQ(rig.SignInBoth(), "");
    // Bob has to be away before alice reports, and to stay away until her wait has run out, or the
    // report could reach him without the server.
    ASSERT_EQ(rig.B().Command("signout"), "ok");
    ASSERT_EQ(rig.A().Command("viewed " + kAlbum + " " + PeerRig::kBob), "ok");
    ASSERT_EQ(rig.A().Command("advance 64"), "ok");

    ASSERT_EQ(rig.B().Command("signin").rfind("ok ", 0), 0u);
    EXPECT_TRUE(WaitFor([&] { return rig.B().Command("actions") == "ok 1"; })) << "nothing reached the server";
    const std::vector<std::string> actions = rig.B().Events("action ");
    // Stops the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back().rfind("action action-1 3 " + PeerRig::kAlice + " ", 0), 0u) << actions.back();
    EXPECT_NE(actions.back().find("<NotifyUserAction><UserAction><ContentType>0009</ContentType><ContentGUID>" +
                                  kAlbum),
              std::string::npos)
        << actions.back();
    EXPECT_TRUE(rig.Stop());
}

} // namespace
