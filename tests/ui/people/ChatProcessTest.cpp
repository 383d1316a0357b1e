/*
 * Drives two client programs through a PeerRig and checks what a chat looks like on both sides. A
 * test sends a text command to one program, checks that the answer starts with "ok", waits for an
 * event in the program it affects, and then compares transcripts. The programs run on their own,
 * so a wait has to stand between a command and a check on the other side. The event counts add up
 * over a whole test: the second message is awaited with 2, the third with 3.
 */
#include "tests/support/PeerRig.h"
#include "tests/support/TempHome.h"
#include "ui/people/ChatLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

using namespace tulk::test;

namespace chat_process_test {

const std::string kAlice = PeerRig::kAlice;
const std::string kBob = PeerRig::kBob;

// Alice's and bob's clients in processes of their own, signed in through
// the router, each with a profile (for the blocked list and the contacts)
// and a conversation with the other as the chat window keeps it.
class ChatProcessTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, but TearDown still runs and stops the
    // rig.
    void SetUp() override
    {
        m_rig = std::make_unique<PeerRig>();
        ASSERT_TRUE(m_rig->IsRunning()) << "the peer rig did not start";
        ASSERT_EQ(m_rig->SignInBoth(), "");
        // rfind with position 0 matches only at the very start, so this is a prefix test. The
        // answer carries more text after "ok ", which is why it is not compared as a whole.
        ASSERT_EQ(A().Command("album 1").rfind("ok ", 0), 0u);
        ASSERT_EQ(B().Command("album 1").rfind("ok ", 0), 0u);
    }
    void TearDown() override
    {
        // Stopping is checked after the test body, so a program that ends badly fails the test
        // even when its chat checks passed.
        if (m_rig) {
            EXPECT_TRUE(m_rig->Stop()) << "a program of the rig did not end cleanly";
        }
    }
    PeerProgram& A() { return m_rig->A(); }
    PeerProgram& B() { return m_rig->B(); }
    // What the program's conversation with the peer holds, line breaks as "\n".
    static std::string Transcript(PeerProgram& program, const std::string& peer)
    {
        // An answer of "ok" or "ok " gives an empty transcript. The size test comes first because
        // substr(3) throws on a string of two characters; "ok hi" gives "hi".
        const std::string answer = program.Command("transcript " + peer);
        EXPECT_EQ(answer.rfind("ok", 0), 0u) << answer;
        return answer.size() > 3 ? answer.substr(3) : std::string();
    }

    std::unique_ptr<PeerRig> m_rig;
};

TEST_F(ChatProcessTest, TextGoesBothWaysWithOneWritingNoticePerMessage)
{
    // The two waits cover different sides: chatreply means alice has her answer, chatshown means
    // bob's conversation has the line. Both are needed before the two transcripts are compared.
    ASSERT_EQ(A().Command("chat " + kBob + " hello bob, see www.example.com"), "ok");
    ASSERT_TRUE(A().WaitForEvents("chatreply " + kBob));
    ASSERT_TRUE(B().WaitForEvents("chatshown " + kAlice));
    // The doubled backslash stands for a literal backslash and n, as the answer spells a line
    // break. An entry is a header, a body indented by three spaces and an empty line.
    EXPECT_EQ(Transcript(B(), kAlice), "peer A11C says:\\n   hello bob, see www.example.com\\n\\n");
    EXPECT_EQ(Transcript(A(), kBob), "alice says:\\n   hello bob, see www.example.com\\n\\n")
        << "the answer writes no line";

    // Alice, now bob's contact, types: one notice for the message, gone
    // after ten seconds on bob's clock.
    ASSERT_EQ(A().Command("typing " + kBob + " 3"), "ok");
    ASSERT_TRUE(B().WaitForEvents("chatwriting " + kAlice));
    EXPECT_EQ(B().Command("chatstatus " + kAlice), "ok peer A11C is writing a message.");
    // Moves bob's clock 12 seconds on, past the ten, so the test need not wait in real time.
    ASSERT_EQ(B().Command("advance 12"), "ok");
    EXPECT_EQ(B().Command("chatstatus " + kAlice), "ok ");

    // The next message's first key sends one notice more, and the message
    // clears it at once.
    ASSERT_EQ(A().Command("chat " + kBob + " second"), "ok");
    // Waits until the second message is shown before typing again. Otherwise that message could
    // arrive after the new notice and clear it early.
    ASSERT_TRUE(B().WaitForEvents("chatshown " + kAlice, 2));
    ASSERT_EQ(A().Command("typing " + kBob + " 2"), "ok");
    ASSERT_TRUE(B().WaitForEvents("chatwriting " + kAlice, 2));
    ASSERT_EQ(A().Command("chat " + kBob + " third"), "ok");
    ASSERT_TRUE(B().WaitForEvents("chatshown " + kAlice, 3));
    // Bob's clock was not advanced since the notice, so only the third message can have emptied
    // the status.
    EXPECT_EQ(B().Command("chatstatus " + kAlice), "ok ");
    // Five keys in two bursts, three and then two, gave two notices.
    EXPECT_EQ(B().Events("chatwriting " + kAlice).size(), 2u);

    // The emoticon comes out as the log's picture text. The check searches instead of comparing
    // because alice's transcript already holds her own three messages.
    ASSERT_EQ(B().Command("chat " + kAlice + " hi alice :-||"), "ok");
    ASSERT_TRUE(A().WaitForEvents("chatshown " + kBob));
    EXPECT_NE(Transcript(A(), kBob).find("peer B0B0 says:\\n   hi alice " + std::string(kChatLogPicture)),
              std::string::npos);
}

TEST_F(ChatProcessTest, AMemberWhoBlockedTheSenderOrIsUnavailableIsNotAccepting)
{
    const std::string refused = " --- peer B0B0 is not accepting chat messages ---";
    // The first refusal comes from bob's status alone, before anything is blocked.
    ASSERT_EQ(B().Command("presence 0004"), "ok");
    ASSERT_EQ(A().Command("chat " + kBob + " are you there?"), "ok");
    ASSERT_TRUE(A().WaitForEvents("chatreply " + kBob));
    EXPECT_NE(Transcript(A(), kBob).find(refused), std::string::npos);

    // The status goes back to 0001 first, so that the second refusal can come only from the block.
    ASSERT_EQ(B().Command("presence 0001"), "ok");
    ASSERT_EQ(B().Command("block " + kAlice), "ok");
    ASSERT_EQ(A().Command("chat " + kBob + " still there?"), "ok");
    ASSERT_TRUE(A().WaitForEvents("chatreply " + kBob, 2));
    const std::string transcript = Transcript(A(), kBob);
    // The first and last place of the text differ only if it occurs at least twice. With one
    // occurrence, or none, both searches give the same result.
    EXPECT_NE(transcript.rfind(refused), transcript.find(refused)) << "refused twice";
    // Looks at the events since the start, so it covers both refused messages.
    EXPECT_TRUE(B().Events("chatshown " + kAlice).empty());
}

TEST_F(ChatProcessTest, TheLogSavedTwiceToOneFileHoldsBoth)
{
    ASSERT_EQ(A().Command("chat " + kBob + " first"), "ok");
    ASSERT_TRUE(B().WaitForEvents("chatshown " + kAlice));
    const TempHome folder {false};
    const std::string path = (folder.path() / "chat.txt").string();
    ASSERT_EQ(B().Command("chatlog " + kAlice + " " + path), "ok");
    ASSERT_EQ(B().Command("chatlog " + kAlice + " " + path), "ok");
    // Binary mode keeps the \r\n pairs as they are in the file; text mode on Windows would turn
    // them into \n and the comparison would fail.
    std::ifstream in(path, std::ios::binary);
    const std::string saved {std::istreambuf_iterator<char>(in), {}};
    // The saved log ends its lines with \r\n, unlike the transcript command. Finding the text
    // exactly twice shows that the second save appends and does not overwrite.
    const std::string once = "peer A11C says:\r\n   first\r\n\r\n";
    EXPECT_EQ(saved, once + once);
}

TEST_F(ChatProcessTest, InvitationsShowPictureAndLinkOrTheAdultRefusal)
{
    // The first code picks the kind of content, here an album, and the second its rating. Below,
    // 9999 brings the adult refusal.
    ASSERT_EQ(A().Command("invite " + kBob + " 0009 0001"), "ok");
    ASSERT_TRUE(B().WaitForEvents("chatshown " + kAlice));
    const std::string picture(kChatLogPicture);
    EXPECT_EQ(Transcript(B(), kAlice), "peer A11C has invited you to view an album!\\n    " + picture +
                                           "\\n   Trip\\n\\n");
    ASSERT_TRUE(A().WaitForEvents("chatreply " + kBob));
    // The lines about refusals and failed connections are framed by " --- ", so their absence
    // means the invitation got a proper answer.
    EXPECT_EQ(Transcript(A(), kBob).find(" --- "), std::string::npos) << "the invitation was answered";

    ASSERT_EQ(A().Command("invite " + kBob + " 0001 9999"), "ok");
    ASSERT_TRUE(B().WaitForEvents("chatshown " + kAlice, 2));
    const std::string received = Transcript(B(), kAlice);
    EXPECT_NE(received.find("peer A11C invited you to view adult content but you do not accept it."),
              std::string::npos);
    // The first invitation already put one picture into the transcript. Equal first and last
    // positions mean that the second added none.
    EXPECT_EQ(received.rfind(picture), received.find(picture)) << "the refused invitation shows no picture";
}

// Alice sends bob one picture of her private diary from the chat: bob's
// conversation shows the invitation, and the album it names gives him that
// file, while her diary stays closed to him.
TEST_F(ChatProcessTest, ASentFileReachesTheContactButNotTheAlbumItCameFrom)
{
    // Bob wrote first, so he is one of alice's contacts.
    ASSERT_EQ(B().Command("chat " + kAlice + " send me the page"), "ok");
    // Alice's side must have shown the message before she sends the file, since it is what makes
    // bob her contact.
    ASSERT_TRUE(A().WaitForEvents("chatshown " + kBob));
    const std::string sent = A().Command("sendfile " + kBob);
    ASSERT_EQ(sent.rfind("ok ", 0), 0u) << sent;
    // The answer after "ok " is three words: the album made for bob, the diary and the file.
    std::istringstream words(sent.substr(3));
    std::string shared, diary, file;
    words >> shared >> diary >> file;
    // The file is read last, so a non-empty value means that all three words were there.
    ASSERT_FALSE(file.empty()) << sent;
    EXPECT_NE(shared, diary);

    ASSERT_TRUE(B().WaitForEvents("chatshown " + kAlice));
    EXPECT_NE(Transcript(B(), kAlice).find("peer A11C has invited you to view a file!\\n    " +
                                           std::string(kChatLogPicture) + "\\n   page\\n\\n"),
              std::string::npos)
        << Transcript(B(), kAlice);
    ASSERT_TRUE(A().WaitForEvents("chatreply " + kBob, 1));
    EXPECT_EQ(Transcript(A(), kBob).find(" --- "), std::string::npos) << "the invitation was answered";

    // The number at the end of albumreply is how many files bob gets to see: 1 for the shared
    // album, 0 for the diary. The diary is answered with an empty list, not with an error.
    ASSERT_EQ(B().Command("askalbum " + kAlice + " " + shared), "ok");
    ASSERT_TRUE(B().WaitForEvents("albumreply " + kAlice + " 1")) << "the shared album lists the one file";
    ASSERT_EQ(B().Command("askalbum " + kAlice + " " + diary), "ok");
    ASSERT_TRUE(B().WaitForEvents("albumreply " + kAlice + " 0")) << "the diary lists nothing to bob";
}

} // namespace chat_process_test
