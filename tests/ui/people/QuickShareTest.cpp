#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/people/QuickShareFixture.h"
#include "ui/people/QuickShareCapacity.h"
#include "ui/people/QuickShareSession.h"
#include "ui/people/ShareHelper.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

class QuickShareTest : public QuickShareFixture {};

TEST_F(QuickShareTest, TheSignInDecidesBeforeAnythingIsShared)
{
    CShareHelper helper(m_windows);

    // A sign-in that runs: message 6290 and never the sign-in prompt.
    m_windows.signingIn = true;
    EXPECT_FALSE(helper.QuickShare(kPublicTop));
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_WAIT_UNTIL_SIGNED_IN});
    EXPECT_EQ(m_windows.signInPrompts, 0);

    // Offline: the sign-in prompt; "Sign In" starts one, Cancel does not.
    m_windows.signingIn = false;
    m_windows.online = false;
    EXPECT_FALSE(helper.QuickShare(kPublicTop));
    m_windows.acceptSignIn = false;
    EXPECT_FALSE(helper.CheckSignedIn());
    EXPECT_EQ(m_windows.signInPrompts, 2);
    EXPECT_EQ(m_windows.signIns, 1);
    EXPECT_TRUE(m_windows.quickShares.empty());

    m_windows.online = true;
    EXPECT_TRUE(helper.CheckSignedIn());
    EXPECT_TRUE(helper.QuickShare(kPublicTop));
    EXPECT_EQ(m_windows.quickShares, std::vector<std::string>{kPublicTop});
    EXPECT_EQ(m_windows.signInPrompts, 2);
    EXPECT_EQ(m_windows.suggestions, 0);
    EXPECT_TRUE(m_windows.listed.empty());

    // An album dropped on a contact opens the share with that contact listed.
    const ShareRecipient contact{ShareRecipientKind::Contact, std::string(32, 'C'), std::string(), "Carol", true};
    EXPECT_TRUE(helper.QuickShare(kPublicTop, {contact}));
    ASSERT_EQ(m_windows.listed.size(), 1u);
    EXPECT_EQ(m_windows.listed[0].guid, contact.guid);
    EXPECT_EQ(m_windows.listed[0].name, "Carol");
}

TEST_F(QuickShareTest, WithoutAShareableAlbumTheSuggestedNewAlbumIsPreselected)
{
    // No own album at all.
    const std::unique_ptr<CSelfManagedCollection> none{CSelfManagedCollection::Create("NoAlbums")};
    LocalAlbumCollection.store(none.get());
    CShareHelper helper(m_windows);

    // Cancelled: the share ends without a word.
    EXPECT_FALSE(helper.QuickShare(kPublicTop));
    EXPECT_EQ(m_windows.suggestions, 1);
    EXPECT_TRUE(m_windows.quickShares.empty());
    EXPECT_TRUE(m_view.shown.empty());

    // The album dialog makes a shareable album: it is preselected in place of
    // the album passed in.
    const std::string kNew(32, 'E');
    m_windows.makeAlbum = [this, &kNew] {
        LocalAlbumCollection.store(m_albums.get());
        return kNew;
    };
    EXPECT_TRUE(helper.QuickShare(kPublicTop));
    EXPECT_EQ(m_windows.suggestions, 2);
    EXPECT_EQ(m_windows.quickShares, std::vector<std::string>{kNew});
}

TEST_F(QuickShareTest, ConfirmationsAskWithTheirKeyUnlessItIsOff)
{
    struct Case {
        const char* what;
        bool (*ask)();
        unsigned text;
        std::vector<std::string> args;
        const char* key;
        PromptKind kind;
    };
    const std::vector<Case> cases{
        {"public", [] { return CShareHelper::UploadPublicCheck("Garden"); }, IDS_SHARE_PUBLIC_CONFIRM, {"Garden"},
         "UploadPublicCheck", PromptKind::SharePublic},
        {"private", [] { return CShareHelper::UploadPrivateCheck("Family"); }, IDS_SHARE_PRIVATE_CONFIRM, {"Family"},
         "UploadPrivateCheck", PromptKind::SharePrivate},
        {"sub-album", [] { return CShareHelper::UploadPrivateCheckSub("Birthday", "Family"); },
         IDS_SHARE_PRIVATE_SUB_CONFIRM, {"Birthday", "Family"}, "UploadPrivateCheckSub", PromptKind::SharePrivate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_view.shown.clear();
        m_view.Script({kPromptYes, kPromptNo});
        EXPECT_TRUE(c.ask());
        EXPECT_FALSE(c.ask());
        ASSERT_EQ(m_view.shown.size(), 2U);
        EXPECT_EQ(m_view.shown[0].stringId, c.text);
        EXPECT_EQ(m_view.shown[0].args, c.args);
        EXPECT_EQ(m_view.shown[0].key, c.key);
        EXPECT_EQ(m_view.shown[0].kind, c.kind);
        // The member asked not to be warned again: yes, without a dialog.
        m_settings.SetDWORD(c.key, 0, false);
        EXPECT_TRUE(c.ask());
        EXPECT_EQ(m_view.shown.size(), 2U);
    }
}

TEST_F(QuickShareTest, RowsAreListedOnceAddressesFirstThenContactsThenGroups)
{
    CQuickShareSession session = Session();
    const std::string kZed(32, '5');
    EXPECT_EQ(session.AddRecipient({ShareRecipientKind::Group, kGroup, "", "friends"}), 0);
    EXPECT_EQ(session.AddRecipient({ShareRecipientKind::Contact, kZed, "", "Zed"}), 0);
    EXPECT_EQ(session.AddRecipient({ShareRecipientKind::Contact, kContact1, "", "ann"}), 0);
    EXPECT_EQ(session.AddRecipient({ShareRecipientKind::Email, "", "Bo@Example.org", "bo"}), 0);
    EXPECT_EQ(session.AddRecipient({ShareRecipientKind::Email, "", "al@example.org", "Al"}), 0);
    // The same address in other letters, the same GUID: already listed.
    EXPECT_EQ(session.AddRecipient({ShareRecipientKind::Email, "", "bo@example.ORG", "Bo again"}), -1);
    EXPECT_EQ(session.AddRecipient({ShareRecipientKind::Contact, kGroup, "", "friends"}), -1);

    std::vector<std::string> names;
    for (const ShareRecipient& row : session.Recipients())
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Al", "bo", "ann", "Zed", "friends"}));

    // Removing "bo" and "Zed" selects the row before the last one removed.
    EXPECT_EQ(session.RemoveRecipients({3, 1}), 1);
    EXPECT_EQ(session.Recipients().size(), 3U);
    EXPECT_EQ(session.RemoveRecipients({0}), 0);
    EXPECT_EQ(session.RemoveRecipients({0, 1}), -1);
}

TEST_F(QuickShareTest, ShareWithoutRecipientsTellsAndStillKeepsTheTickedMessage)
{
    CQuickShareSession session = Session();
    session.SetAlbum(kPublicTop);
    EXPECT_EQ(session.Share("Look!", true, 20), CQuickShareSession::Result::Stopped);
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_SHARE_NO_RECIPIENTS});
    // The text with its terminating zero.
    EXPECT_EQ(KeptMessage(), (std::vector<std::string>{"6", "4C6F6F6B2100"}));
    std::string message;
    bool remember = false;
    Session().LoadMessage(message, remember);
    EXPECT_EQ(message, "Look!");
    EXPECT_TRUE(remember);

    // Unticked: forgotten.
    EXPECT_EQ(session.Share("Other", false, 20), CQuickShareSession::Result::Stopped);
    EXPECT_TRUE(KeptMessage().empty());
    EXPECT_TRUE(m_uploader.albums.empty());
}

TEST_F(QuickShareTest, ShareWithoutAnAlbumOpensTheChooserAtOnce)
{
    m_settings.SetString("LastSelectedAlbumGuid", kSub, false);
    m_settings.SetDWORD("UploadProfileCheck", 0, false);
    CQuickShareSession session = Session();
    ASSERT_EQ(session.AddRecipient(kDora), 0);

    // Nothing chosen: message 6346, nothing shared.
    EXPECT_EQ(session.Share("", false, 20), CQuickShareSession::Result::Stopped);
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_SHARE_NO_ALBUM});

    // The public album chosen: the checks go on to its confirmation and the
    // share, and the choice is remembered.
    m_view.shown.clear();
    m_windows.chosen = kPublicTop;
    m_view.Script({kPromptYes});
    EXPECT_EQ(session.Share("", false, 20), CQuickShareSession::Result::Shared);
    EXPECT_EQ(m_windows.choosers, (std::vector<std::string>{kSub, kSub}));
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_SHARE_PUBLIC_CONFIRM});
    EXPECT_EQ(m_uploader.albums, std::vector<std::string>{kPublicTop});
    std::string last;
    ASSERT_NE(m_settings.GetString("LastSelectedAlbumGuid", last), 0);
    EXPECT_EQ(last, kPublicTop);
}

TEST_F(QuickShareTest, TheChecksRunInOrderAndStopAtTheFirstRefusal)
{
    CQuickShareSession session = Session();
    ASSERT_EQ(session.AddRecipient(kDora), 0);
    session.SetAlbum(kSub);

    // An empty album asks nothing at the default; the member without a
    // profile is told and continues; the sub-album's question names its top
    // album; Cancel there shares nothing.
    m_view.Script({kPromptNo, kPromptNo});
    EXPECT_EQ(session.Share("", false, 20), CQuickShareSession::Result::Stopped);
    ASSERT_EQ(m_view.shown.size(), 2U);
    EXPECT_EQ(m_view.shown[0].kind, PromptKind::NoProfile);
    EXPECT_EQ(m_view.shown[1].stringId, IDS_SHARE_PRIVATE_SUB_CONFIRM);
    EXPECT_EQ(m_view.shown[1].args, (std::vector<std::string>{"album C", "album B"}));
    EXPECT_TRUE(m_uploader.albums.empty());

    // Asked about an empty album, No stops before the profile.
    m_view.shown.clear();
    m_settings.SetDWORD("SharingEmptyAlbumWarning", 1, false);
    m_view.Script({kPromptNo});
    EXPECT_EQ(session.Share("", false, 20), CQuickShareSession::Result::Stopped);
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_SHARE_EMPTY_ALBUM});

    // A birthday alone is a profile; "Setup Profile" whose pages are not
    // saved stops; a private top album gets its own question.
    m_view.shown.clear();
    AddFile(kPrivateTop);
    session.SetAlbum(kPrivateTop);
    m_view.Script({kPromptYes});
    EXPECT_EQ(session.Share("", false, 20), CQuickShareSession::Result::Stopped);
    EXPECT_EQ(m_windows.profilePages, 1);
    m_settings.SetDWORD("UserBirthdaySet", 1, false);
    m_view.shown.clear();
    m_view.Script({kPromptYes});
    EXPECT_EQ(session.Share("", false, 20), CQuickShareSession::Result::Shared);
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_SHARE_PRIVATE_CONFIRM});
    EXPECT_EQ(m_uploader.albums, std::vector<std::string>{kPrivateTop});
}

TEST_F(QuickShareTest, TheCapacityAnswerReachesAnOpenDialogAndNeverAClosedOne)
{
    UploadCapacity answer;
    answer.allowedMediaPerAlbum = 75;
    answer.numDaysHosted = 9;

    // Open: the answer counts for the share and is kept in the options.
    {
        auto dialog = std::make_shared<platform::QueueMessageTarget>();
        CQuickShareCapacity capacity(&m_settings);
        EXPECT_EQ(capacity.AllowedImagesPerAlbum(), 20);
        capacity.Start([answer] { return std::optional<UploadCapacity>(answer); }, dialog);
        const std::optional<platform::Message> told =
            dialog->WaitFor(CQuickShareCapacity::kAnsweredMessage, std::chrono::milliseconds(kWaitMs));
        ASSERT_TRUE(told);
        EXPECT_EQ(told->wParam, 1U);
        EXPECT_EQ(capacity.AllowedImagesPerAlbum(), 75);
    }
    std::uint32_t days = 0;
    ASSERT_NE(m_settings.GetDWORD("NumDaysHosted", days), 0);
    EXPECT_EQ(days, 9U);

    // Closed while the server still works: the worker finishes on its own
    // state and tells nobody.
    m_settings.SetDWORD("AllowedImagesPerAlbum", 20, false);
    std::promise<void> serverAnswers;
    auto worker = std::make_shared<int>(0); // held by the worker's query until it ends
    {
        auto dialog = std::make_shared<platform::QueueMessageTarget>();
        CQuickShareCapacity capacity(&m_settings);
        capacity.Start(
            [answer, worker, released = serverAnswers.get_future().share()] {
                released.wait();
                return std::optional<UploadCapacity>(answer);
            },
            dialog);
    }
    serverAnswers.set_value();
    ASSERT_TRUE(WaitFor([&worker] { return worker.use_count() == 1; }));
    std::uint32_t allowed = 0;
    ASSERT_NE(m_settings.GetDWORD("AllowedImagesPerAlbum", allowed), 0);
    EXPECT_EQ(allowed, 75U);
}

} // namespace
