/*
 * Checks CChatSession on its own, with a scripted host, a counting view, a real settings object
 * and a clock that moves only when told. A test sets up the host and the settings, calls Start,
 * feeds the session messages, invitations, keys or replies, and then reads the history or what the
 * host recorded. Start builds a new session on the same host, view, settings and clock, so loops
 * over cases get an empty history while the host's records go on. Pictures are decoded through the
 * host, which can finish at once or hold them back to test the order of lines.
 */
#include "core/settings/LiveOption.h"
#include "core/text/ChatStringIds.h"
#include "core/text/StringIds.h"
#include "protocol/Acknowledgement.h"
#include "protocol/PeerErrors.h"
#include "tests/support/FakeClock.h"
#include "tests/ui/people/ChatTestSupport.h"
#include "ui/people/ChatLog.h"
#include "ui/people/ChatSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace tulk::test;

namespace {

// Plays the part of the chat window. The session's questions are answered from public fields,
// which a test may change between calls, and its requests are noted in lists and counters. Of an
// invitation only the ContentGUID is kept.
class ScriptedChatHost : public IChatSessionHost {
public:
    bool IsSignedIn() override { return signedIn; }
    std::optional<ChatContact> Contact() override { return contact; }
    void SendChatText(const std::string& text) override { texts.push_back(text); }
    void SendTypingNotice() override { ++typingNotices; }
    void SendChatInvite(const ccm::SendChatInvite& invite) override { invites.push_back(invite.ContentGUID); }
    void ShowMessage(unsigned stringId) override { messages.push_back(stringId); }
    void BrowseToAlbum(const std::string& albumGuid) override { browsed.push_back("album " + albumGuid); }
    void BrowseToFile(const std::string& fileGuid, const std::string& albumGuid) override
    {
        browsed.push_back("file " + fileGuid + " in " + albumGuid);
    }
    void OpenWebAddress(const std::string& address) override { opened.push_back(address); }
    // Cuts at the last dot, so "a.b.jpg" becomes "a.b". A name without a dot stays whole, because
    // rfind then gives npos.
    std::string DisplayFileName(const std::string& name) override { return name.substr(0, name.rfind('.')); }
    bool IsForeground() override { return foreground; }
    void PlayChatSound() override { ++sounds; }
    // Decodes at once, or keeps the decodes for RunDecodes while held.
    void DecodeInvitePicture(std::string jpeg, std::uint64_t maxPixels,
                             std::function<void(std::shared_ptr<const Bitmap32>)> done) override
    {
        // The request is stored in either case. When decodes are not held, done has already run by
        // the time this returns, so the session knows the result inside its own call.
        decodes.push_back({std::move(jpeg), maxPixels, std::move(done)});
        if (!holdDecodes)
            RunDecodes();
    }
    void RunDecodes()
    {
        // The list is emptied before the first callback runs. A callback that asks for another
        // decode adds to the new list, not to the one being walked, and no decode runs twice.
        for (Decode& decode : std::exchange(decodes, {}))
            decode.done(DecodeChatPicture(decode.jpeg, decode.maxPixels));
    }

    struct Decode {
        std::string jpeg;
        std::uint64_t maxPixels;
        std::function<void(std::shared_ptr<const Bitmap32>)> done;
    };
    std::vector<Decode> decodes;
    bool holdDecodes = false;
    bool signedIn = true;
    // In the background by default, so that an incoming line plays the sound.
    bool foreground = false;
    std::optional<ChatContact> contact = ChatContact {"Bob", "0001"};
    std::vector<std::string> texts, invites, browsed, opened;
    std::vector<unsigned> messages;
    int typingNotices = 0, sounds = 0;
};

// Counts the notifications and keeps no text. What was written is read from the session itself.
class CountingChatView : public IChatView {
public:
    void HistoryCleared() override { ++clears; }
    void RunAppended(const ChatRun&) override { ++runs; }
    void StatusTextChanged() override { ++statusChanges; }
    void ContactRefreshed() override { ++refreshes; }
    int clears = 0, runs = 0, statusChanges = 0, refreshes = 0;
};

class ChatSessionTest : public ::testing::Test {
protected:
    ChatSessionTest()
    {
        // The options are registered with their defaults before any session is built. The empty
        // ScreenName lets headers fall back to the Username, "ann".
        m_settings.RegisterDWORD("ChatTimestamp", "Application", 0, false);
        m_settings.RegisterDWORD("ShowAdultContent", "Images", 0, false);
        m_settings.RegisterString("ScreenName", "Profile", "", false);
        m_settings.RegisterString("Username", "Profile", "ann", false);
    }
    CChatSession& Start()
    {
        // emplace destroys the session before it, so a reference from an earlier Start must not be
        // used after this. The host and the view are not reset and keep their counts.
        m_session.emplace(std::string(32, 'B'), m_host, m_view, m_settings, m_clock);
        m_session->Start();
        return *m_session;
    }
    // The text of the history, pictures as the log writes them.
    std::string History() const { return m_session->LogText(); }
    // The key of the first run of a kind.
    int KeyOf(ChatRun::Kind kind, int nth = 0) const
    {
        // nth goes down only on runs of the wanted kind, since the right side of && is not
        // evaluated for the others. With nth = 2 it passes two matches and returns the third.
        for (const ChatRun& run : m_session->Transcript()) {
            if (run.kind == kind && nth-- == 0)
                return run.key;
        }
        // Marks the test as failed but does not end it, so the caller goes on with the key -1.
        ADD_FAILURE() << "no such run";
        return -1;
    }

    ScriptedChatHost m_host;
    CountingChatView m_view;
    CLiveOption m_settings;
    FakeClock m_clock;
    // Declared last and so destroyed first, while the host, view, settings and clock it was given
    // still exist.
    std::optional<CChatSession> m_session;
};

TEST_F(ChatSessionTest, TheFirstMessageReplacesThePlaceholderWithHeaderAndBody)
{
    CChatSession& session = Start();
    ASSERT_TRUE(session.PlaceholderShown());
    EXPECT_EQ(session.Transcript().front().style, ChatStyle::Placeholder);
    EXPECT_EQ(session.Title(), "Bob - Project Tulk Chat");

    session.ShowMessage("hello www.example.com :)", true);
    EXPECT_FALSE(session.PlaceholderShown());
    // The second clear removes the placeholder. The count is still 2 after the next message, so
    // later lines are added without clearing what is there.
    EXPECT_EQ(m_view.clears, 2);
    // The address stays as typed, though it is a link run in the transcript, while the emoticon is
    // written as the picture text.
    EXPECT_EQ(History(), "Bob says:\r\n   hello www.example.com " + std::string(kChatLogPicture) + "\r\n\r\n");
    EXPECT_EQ(session.Transcript().front().style, ChatStyle::Header);
    EXPECT_EQ(session.Transcript()[1].style, ChatStyle::Body);
    EXPECT_EQ(m_host.sounds, 1) << "an incoming line in the background plays the sound";

    m_host.foreground = true;
    ASSERT_TRUE(session.Send("mine"));
    EXPECT_EQ(m_host.texts, std::vector<std::string> {"mine"});
    EXPECT_EQ(m_host.sounds, 1);
    EXPECT_NE(History().find("ann says:\r\n   mine\r\n\r\n"), std::string::npos) << "the user name when no screen name";
    EXPECT_EQ(m_view.clears, 2);
}

TEST_F(ChatSessionTest, TimestampsFollowTheOptionAndItsToggle)
{
    m_settings.SetDWORD("ChatTimestamp", 1, true);
    m_settings.SetString("ScreenName", "Ann A.", true);
    CChatSession& session = Start();
    ASSERT_TRUE(session.TimestampShown());
    session.ShowMessage("a", false);
    // The date changes with the clock, so only its shape is checked: two names of three letters, a
    // day, and hours with minutes, as in "Mon, Jan 05, 14:07: Ann A. says:".
    EXPECT_TRUE(std::regex_search(History(), std::regex(R"(^\w{3}, \w{3} \d{2}, \d{2}:\d{2}: Ann A\. says:\r\n)")))
        << History();

    session.ToggleTimestamp();
    // Starts at 9, a value the option does not take here, so the check for 0 cannot pass by
    // leftover content.
    std::uint32_t stored = 9;
    ASSERT_EQ(m_settings.GetDWORD("ChatTimestamp", stored), 1);
    EXPECT_EQ(stored, 0u);
    session.ShowMessage("b", true);
    EXPECT_NE(History().find("Bob says:\r\n   b"), std::string::npos);
}

TEST_F(ChatSessionTest, OneTypingNoticeGoesOutPerMessage)
{
    CChatSession& session = Start();
    // Only the first of the five keys sends a notice. Sending a message arms the next one, and so
    // does sending an invitation: the count goes 1, 2, 3.
    for (int key = 0; key < 5; ++key)
        session.KeyPressed();
    EXPECT_EQ(m_host.typingNotices, 1);
    ASSERT_TRUE(session.Send("x"));
    session.KeyPressed();
    session.KeyPressed();
    EXPECT_EQ(m_host.typingNotices, 2);
    session.SendInvite(ChatInvite("0009"));
    session.KeyPressed();
    EXPECT_EQ(m_host.typingNotices, 3);
}

TEST_F(ChatSessionTest, TheWritingNoticeDisappearsTenSecondsAfterTheLastOne)
{
    CChatSession& session = Start();
    session.PeerTyping();
    EXPECT_EQ(session.StatusText(), "Bob is writing a message.");
    m_clock.Advance(std::chrono::seconds(6));
    session.PeerTyping(); // restarts the ten seconds
    m_clock.Advance(std::chrono::seconds(6));
    // Tick is where the session compares the time. It is now 12 seconds after the first notice but
    // 6 after the second, so the text must still be there.
    session.Tick();
    EXPECT_EQ(session.StatusText(), "Bob is writing a message.");
    // Brings it to exactly 10 seconds after the second notice. The text goes at the tenth second,
    // not only after it.
    m_clock.Advance(std::chrono::seconds(4));
    session.Tick();
    EXPECT_EQ(session.StatusText(), "");

    session.PeerTyping();
    session.ShowMessage("done", true);
    EXPECT_EQ(session.StatusText(), "") << "a shown message clears it at once";
}

TEST_F(ChatSessionTest, WithoutSignInNothingIsSentOrShown)
{
    CChatSession& session = Start();
    // Signed out after the session started: Send asks the host at the time of the call. It returns
    // false, shows the message about being online and leaves the history untouched.
    m_host.signedIn = false;
    EXPECT_FALSE(session.Send("lost"));
    EXPECT_EQ(m_host.messages, std::vector<unsigned> {IDS_MUST_BE_ONLINE});
    EXPECT_TRUE(m_host.texts.empty());
    EXPECT_TRUE(session.PlaceholderShown());
}

TEST_F(ChatSessionTest, RepliesWriteALineOnlyForRefusalsAndMissingAnswers)
{
    // Builds a reply with one empty payload for each argument. Only the types of the arguments
    // count, their values are not copied.
    const auto response = [](auto... payloads) {
        auto reply = std::make_unique<ccm::response>();
        (reply->template Add<decltype(payloads)>(), ...);
        return reply;
    };
    auto refused = std::make_unique<ccm::response>();
    refused->Add<ccm::ACK>().AddError().ErrorCode = kPeerErrorRefused;
    auto otherError = std::make_unique<ccm::response>();
    otherError->Add<ccm::SendChatMessageResponse>();
    // An error other than the refusal, next to a message response. The table expects no line for
    // it, unlike for an ACK alone.
    otherError->Add<ccm::ACK>().AddError().ErrorCode = 1001;
    struct Case {
        int code;
        // Not owned. The replies are held by the unique pointers of the test, which outlive the
        // table.
        const ccm::response* reply;
        std::string line;
    };
    const auto answered = response(ccm::SendChatMessageResponse {});
    const auto invited = response(ccm::SendChatInviteResponse {});
    const auto relayed = response(ccm::MessageRelayedResponse {});
    const auto ackOnly = response(ccm::ACK {});
    // With code 0, a message, invitation or relay response writes nothing, the refusal error says
    // that the contact is not accepting, and no reply or a bare ACK counts as a failed connection.
    // The negative code writes nothing even though there is no reply.
    const Case cases[] = {
        {0, answered.get(), ""},
        {0, invited.get(), ""},
        {0, relayed.get(), ""},
        {0, otherError.get(), ""},
        {0, refused.get(), " --- Bob is not accepting chat messages ---\r\n"},
        {0, nullptr, " --- An error occurred connecting to Bob ---\r\n"},
        {0, ackOnly.get(), " --- An error occurred connecting to Bob ---\r\n"},
        {-3, nullptr, ""},
    };
    for (const Case& c : cases) {
        CChatSession& session = Start();
        session.OnSendResult(c.code, c.reply);
        // The first line written replaces the placeholder, so a placeholder still shown means that
        // no line was written.
        EXPECT_EQ(session.PlaceholderShown(), c.line.empty()) << c.line;
        if (!c.line.empty()) {
            EXPECT_EQ(History(), c.line);
        }
    }
}

TEST_F(ChatSessionTest, TheBannerFollowsTheContactsStatus)
{
    const std::pair<const char*, std::string> cases[] = {
        {"0001", ""},
        {"0002", "Bob is away and may not respond to your message."},
        {"0003", "Bob is busy and may not respond to your message."},
        {"0004", "Bob does not want to receive chat messages right now."},
        {"0000", "Bob is offline and will not respond to your message."},
    };
    for (const auto& [status, banner] : cases) {
        // The contact is set before Start, so the banner is right from the beginning, without a
        // RefreshContact.
        m_host.contact = ChatContact {"Bob", status};
        CChatSession& session = Start();
        EXPECT_EQ(session.Banner(), banner) << status;
        // Only 0004 closes the input. An offline contact, 0000, gets a warning banner, but the
        // user can still write.
        EXPECT_EQ(session.InputEnabled(), std::string(status) != "0004") << status;
    }
    // With no contact at all the session uses a fixed name and shows no banner.
    m_host.contact.reset();
    CChatSession& unknown = Start();
    EXPECT_EQ(unknown.DisplayName(), "(Unknown Contact)");
    EXPECT_EQ(unknown.Banner(), "");
}

TEST_F(ChatSessionTest, AnUnavailableContactTurnsTheShareButtonsOffForGood)
{
    CChatSession& session = Start();
    EXPECT_TRUE(session.ShareButtonsEnabled());
    EXPECT_TRUE(session.SendEnabled(true));
    // Sending needs the argument to be true as well as a contact who accepts messages.
    EXPECT_FALSE(session.SendEnabled(false));
    // The session picks up the new status in RefreshContact.
    m_host.contact->status = "0004";
    session.RefreshContact();
    EXPECT_FALSE(session.ShareButtonsEnabled());
    EXPECT_FALSE(session.SendEnabled(true));
    m_host.contact->status = "0001";
    session.RefreshContact();
    // The share buttons do not come back when the status returns to 0001, whereas the input does.
    // The two must not be derived from one and the same state.
    EXPECT_FALSE(session.ShareButtonsEnabled());
    EXPECT_TRUE(session.InputEnabled()) << "the commands follow the status";
    // Being signed out closes the input even though the contact's status is still 0001.
    m_host.signedIn = false;
    session.RefreshContact();
    EXPECT_FALSE(session.InputEnabled());
}

TEST_F(ChatSessionTest, LinksOpenOnlyWebAddressesAndOnlyWhileTheContactIsOnline)
{
    CChatSession& session = Start();
    session.ShowMessage("www.example.com ftp://example.org https://example.net :)", true);
    // Links are numbered in the order of the text. The ftp address becomes a link like the others
    // but opens nothing, without a message.
    const int www = KeyOf(ChatRun::Kind::Link, 0);
    const int ftp = KeyOf(ChatRun::Kind::Link, 1);
    const int https = KeyOf(ChatRun::Kind::Link, 2);
    session.ActivateLinkTarget(www);
    session.ActivateLinkTarget(ftp);
    session.ActivateLinkTarget(https);
    session.ActivateLinkTarget(KeyOf(ChatRun::Kind::Picture)); // an emoticon names no target
    EXPECT_EQ(m_host.opened, (std::vector<std::string> {"http://www.example.com", "https://example.net"}));
    EXPECT_TRUE(m_host.messages.empty());

    m_host.contact->status = "0000";
    session.RefreshContact();
    session.ActivateLinkTarget(www);
    // The emoticon has no target and did nothing while the contact was online. Now it gives the
    // message too, so the online check comes before the target is looked up.
    session.ActivateLinkTarget(KeyOf(ChatRun::Kind::Picture));
    EXPECT_EQ(m_host.opened.size(), 2u);
    EXPECT_EQ(m_host.messages, (std::vector<unsigned> {IDS_CONTACT_NOT_ONLINE, IDS_CONTACT_NOT_ONLINE}));
}

TEST_F(ChatSessionTest, InvitationsShowHeaderPictureAndLinkToTheirContent)
{
    CChatSession& session = Start();
    ASSERT_TRUE(session.ShowInvite(ChatInvite("0001"), true));
    ASSERT_TRUE(session.ShowInvite(ChatInvite("0009"), false));
    const std::string picture(kChatLogPicture);
    // Invitation entries break their lines with \n alone, while messages use \r\n. The log text
    // keeps this difference.
    EXPECT_EQ(History(), "Bob has invited you to view a file!\n    " + picture + "\n   Beach\n\n" +
                             "You have invited Bob to view an album!\n    " + picture + "\n   Beach\n\n");
    // The picture and the link of an entry lead to the same place.
    session.ActivateLinkTarget(KeyOf(ChatRun::Kind::Picture, 0));
    session.ActivateLinkTarget(KeyOf(ChatRun::Kind::Link, 0));
    session.ActivateLinkTarget(KeyOf(ChatRun::Kind::Link, 1));
    // A file opens within the album that holds it, so both ids are passed on. An album opens by
    // its own content id. The last activation takes link 1, which belongs to the second entry.
    const std::string file = "file " + std::string(32, 'F') + " in " + std::string(32, 'A');
    EXPECT_EQ(m_host.browsed, (std::vector<std::string> {file, file, "album " + std::string(32, 'F')}));
    // Run 2 of the transcript is the picture of the first entry. It is asserted to exist before
    // its width is read.
    ASSERT_TRUE(session.Transcript()[2].picture);
    EXPECT_EQ(session.Transcript()[2].picture->Width(), 96);
}

TEST_F(ChatSessionTest, HeadersFollowTheKindOfContent)
{
    // A header ends in a line break and one space, and the run after it adds three more: together
    // they are the four spaces before the picture in the log. The unknown kind 0042 has no header,
    // so its first run is those three spaces.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"0002", true, "Bob has invited you to listen to an audio file!\n "},
        {"0003", true, "Bob has invited you to watch a video!\n "},
        {"0002", false, "You have invited Bob to listen to an audio file!\n "},
        {"0003", false, "You have invited Bob to watch a video!\n "},
        {"0001", false, "You have invited Bob to view a file!\n "},
        {"0009", true, "Bob has invited you to view an album!\n "},
        {"0042", true, "   "}, // no header, straight to the picture
    };
    for (const auto& [type, incoming, header] : cases) {
        CChatSession& session = Start();
        ASSERT_TRUE(session.ShowInvite(ChatInvite(type), incoming));
        EXPECT_EQ(session.Transcript().front().text, header) << type;
        // An entry has two targets, its picture and its link, even when the kind is unknown.
        EXPECT_EQ(session.LinkTargets().size(), 2u) << type;
    }
}

TEST_F(ChatSessionTest, AdultInvitationsShowOnlyTheRefusalUnlessAccepted)
{
    CChatSession& refusing = Start();
    // Returns true although the content is refused, because the refusal itself is shown. It offers
    // no targets, so nothing leads to the album.
    ASSERT_TRUE(refusing.ShowInvite(ChatInvite("0009", "9999"), true));
    EXPECT_EQ(History(), "Bob invited you to view adult content but you do not accept it.  To change this setting, see "
                         "the Media section under Profile and Preferences in the Project Tulk main menu.\n \n\n");
    EXPECT_TRUE(refusing.LinkTargets().empty());

    // The option concerns incoming invitations only: the same album sent by the user shows in
    // full.
    CChatSession& own = Start();
    ASSERT_TRUE(own.ShowInvite(ChatInvite("0009", "9999"), false));
    EXPECT_EQ(own.LinkTargets().size(), 2u) << "an own adult invitation shows its picture";

    m_settings.SetDWORD("ShowAdultContent", 1, true);
    CChatSession& accepting = Start();
    ASSERT_TRUE(accepting.ShowInvite(ChatInvite("0009", "9999"), true));
    EXPECT_EQ(accepting.LinkTargets().size(), 2u);
}

TEST_F(ChatSessionTest, InvitationsWithoutASoundThumbnailShowNothing)
{
    const std::string big = ChatPictureData(600, 400);
    // A good picture with the whole allowed length added behind it, so the text is over the limit
    // whatever the picture's own length is.
    std::string padded = ChatPictureData();
    padded.append(CChatSession::kMaxInviteData, 'A');
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not Base64", "!!!!" + ChatPictureData()},
        {"no JPEG", "aGVsbG8gd29ybGQ="},
        {"far above a thumbnail", big},
        {"too long a text", padded},
    };
    for (const auto& [what, data] : cases) {
        CChatSession& session = Start();
        // The host decodes within the call here, so a failed decode is known when ShowInvite
        // returns. The placeholder shows that no part of the entry, not even its header, was
        // written.
        EXPECT_FALSE(session.ShowInvite(ChatInvite("0001", "0001", data), true)) << what;
        EXPECT_TRUE(session.PlaceholderShown()) << what;
    }
    CChatSession& session = Start();
    // 180 x 120 is 21600 pixels, below the limit of 256 x 256 = 65536. The 600 x 400 picture above
    // has 240000.
    EXPECT_TRUE(session.ShowInvite(ChatInvite("0001", "0001", ChatPictureData(180, 120)), true));
    EXPECT_FALSE(session.PlaceholderShown()) << "a thumbnail decoded a little above its size still shows";
}

// The host decodes an invitation's picture off the session's thread: the
// lines that come meanwhile wait behind the invitation, an invitation
// decoded early waits for one before it, and one whose picture does not
// decode leaves no trace and holds nothing up.
TEST_F(ChatSessionTest, LinesThatComeWhileAnInvitationsPictureIsDecodedWaitBehindIt)
{
    m_host.holdDecodes = true;
    CChatSession& session = Start();
    // With the decode held, true means only that the invitation was taken on; whether it will show
    // is not known yet.
    ASSERT_TRUE(session.ShowInvite(ChatInvite("0001"), true));
    session.ShowMessage("first", true);
    ASSERT_TRUE(session.ShowInvite(ChatInvite("0009"), true));
    // No reply, so this would write the connection error at once. It has to queue like the
    // messages, or it would appear above lines that came before it.
    session.OnSendResult(0, nullptr);
    session.ShowMessage("last", true);
    EXPECT_TRUE(session.PlaceholderShown()) << "nothing passes the first invitation";
    ASSERT_EQ(m_host.decodes.size(), 2u);
    EXPECT_EQ(m_host.decodes[0].maxPixels, 256u * 256u);

    // Taken out of the list so that the second decode can finish before the first.
    ScriptedChatHost::Decode second = std::move(m_host.decodes[1]);
    second.done(DecodeChatPicture(second.jpeg, second.maxPixels));
    EXPECT_TRUE(session.PlaceholderShown()) << "the album waits for the file before it";
    // A null picture is a failed decode. The file's invitation is dropped, and that releases the
    // four entries behind it in the order they came.
    m_host.decodes[0].done(nullptr);
    const std::string picture(kChatLogPicture);
    EXPECT_EQ(History(), "Bob says:\r\n   first\r\n\r\n"
                         "Bob has invited you to view an album!\n    " + picture + "\n   Beach\n\n"
                         " --- An error occurred connecting to Bob ---\r\n"
                         "Bob says:\r\n   last\r\n\r\n");
    // The queue is empty again, so this line is written directly.
    session.ShowMessage("now", true);
    EXPECT_NE(History().find("now"), std::string::npos) << "nothing waits any more";
    // The album's picture and link lead to it.
    session.ActivateLinkTarget(KeyOf(ChatRun::Kind::Picture, 0));
    EXPECT_EQ(m_host.browsed, std::vector<std::string> {"album " + std::string(32, 'F')});
}

// A picture decoded after its conversation went is dropped.
TEST_F(ChatSessionTest, APictureDecodedAfterTheConversationWentIsDropped)
{
    m_host.holdDecodes = true;
    ASSERT_TRUE(Start().ShowInvite(ChatInvite("0001"), true));
    // The host still holds the callback of the destroyed session. When RunDecodes calls it, it
    // must notice that the session is gone and touch neither it nor the view.
    m_session.reset();
    m_host.RunDecodes();
    EXPECT_EQ(m_view.runs, 1) << "only the placeholder";
}

// A picture of 600 x 400 whose real frame sits behind a TEM marker, which
// has no length: a reader taking the two bytes after it for one lands on a
// planted 16 x 16 frame inside a comment, which the JPEG library skips.
TEST_F(ChatSessionTest, AFrameHiddenBehindAMarkerWithoutLengthIsStillTooLarge)
{
    Bitmap32 bitmap;
    ASSERT_TRUE(bitmap.Create(600, 400));
    std::size_t size = 0;
    const MallocBytes jpeg = CLiveJpegEncoder().Encode(bitmap, size);
    ASSERT_TRUE(jpeg);
    // The lengths in this list depend on its layout. The 25 covers the comment from its own two
    // length bytes to the end of the list, so a byte added or removed here needs that number
    // changed as well.
    std::vector<std::uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0x01, 0x00, 0x0A, 0xFF, 0xFE, 0x00, 25, 't', 'u', 'l', 'k',
                                       0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x22, 0x00,
                                       0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
    // Skips the first two bytes of the encoded picture, its start marker, because the list above
    // already begins with one.
    bytes.insert(bytes.end(), jpeg.get() + 2, jpeg.get() + size);
    std::string data;
    ASSERT_TRUE(Base64EncodeToString(bytes.data(), bytes.size(), data));
    CChatSession& session = Start();
    // The size that counts is the real 600 x 400, 240000 pixels and over the limit. Going by the
    // planted 16 x 16 frame would let the picture through.
    EXPECT_FALSE(session.ShowInvite(ChatInvite("0001", "0001", data), true));
    EXPECT_TRUE(session.PlaceholderShown());
}

} // namespace
