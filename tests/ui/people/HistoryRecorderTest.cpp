#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"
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
    CHistoryRecorder m_recorder {[this](std::unique_ptr<ccm::message> message, const std::string& peer) {
        Sent sent {peer, "", "", "", "", "", ""};
        if (const auto* users = message->request->Get<ccm::NotifyUserAction>()) {
            const ccm::UserAction& item = *users->UserActions.at(0);
            sent = {peer, "user", item.ContentType, item.ContentGUID, item.ActionCode, item.UserName, item.Alias};
        } else if (const auto* contacts = message->request->Get<ccm::NotifyContactAction>()) {
            const ccm::ContactAction& item = *contacts->ContactActions.at(0);
            sent = {peer, "contact", "", "", item.ActionType, item.UserName, item.Alias};
        }
        m_sent.push_back(sent);
    }};
    std::vector<Sent> m_sent;
};

TEST_F(HistoryRecorderTest, EachContentAndActionIsReportedOncePerRun)
{
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    m_recorder.RecordUserAction("0001", "0001", kFile, kOwner);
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
    EXPECT_EQ(m_recorder.IsNoticeAlreadySent("", kFile), 1);
    EXPECT_EQ(m_recorder.IsNoticeAlreadySent("0001", ""), 1);

    CHistoryRecorder nextRun([this](std::unique_ptr<ccm::message>, const std::string& peer) {
        m_sent.push_back({peer, "next run", "", "", "", "", ""});
    });
    nextRun.RecordUserAction("0009", "0001", kAlbum, kOwner);
    EXPECT_EQ(m_sent.size(), 4u) << "a new run reports again";
}

TEST_F(HistoryRecorderTest, AnonymousBrowsingReportsToTheZeroClientAndStillRemembers)
{
    Settings().SetDWORD("BrowsingBeAnon", 1, true);
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    Settings().SetDWORD("BrowsingBeAnon", 0, true);
    m_recorder.RecordUserAction("0009", "0001", kAlbum, kOwner);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].peer, kZero);

    m_recorder.SendContactAction(kOwner);
    Settings().SetDWORD("BrowsingBeAnon", 1, true);
    m_recorder.SendContactAction(kOwner + "-extra");
    ASSERT_EQ(m_sent.size(), 3u);
    EXPECT_EQ(m_sent[1].kind, "contact");
    EXPECT_EQ(m_sent[1].action, "0001");
    EXPECT_EQ(m_sent[1].userName, "ann");
    EXPECT_EQ(m_sent[2].peer, kOwner) << "the address is the GUID's 32 characters";
    EXPECT_EQ(m_sent[2].userName, "Anonymous");
    EXPECT_EQ(m_sent[2].alias, "Anonymous");
}

TEST_F(HistoryRecorderTest, TheMemoryHoldsUnderConcurrentReports)
{
    CHistoryRecorder quiet([](std::unique_ptr<ccm::message>, const std::string&) {});
    std::vector<int> fresh(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < fresh.size(); ++t) {
        threads.emplace_back([&quiet, &fresh, t] {
            for (int i = 0; i < 500; ++i)
                fresh[t] += quiet.IsNoticeAlreadySent("0001", std::to_string(i)) == 0 ? 1 : 0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(fresh[0] + fresh[1] + fresh[2] + fresh[3], 500) << "each content is fresh exactly once";
}

} // namespace
