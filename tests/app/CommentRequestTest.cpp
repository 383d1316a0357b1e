/*
 * Takes a comment on a contact's file from the window it is written in to the inbox row it is
 * stored as. CCommentRequest looks up the file and its owner, opens the window through the current
 * IModalRunner and passes the text to a send callback; here that callback builds the message and
 * gives it to CInboxService within the same profile. The tests then read the row back, or check
 * that nothing was sent and whether the window opened at all. Settings, application and contact
 * list are process-wide, so the fixture sets them up before each test and withdraws them
 * afterwards.
 */
#include "app/CommentRequest.h"
#include "app/SettingsSchema.h"
#include "app/services/NetworkApplication.h"
#include "app/services/ServiceSettings.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/GenericCmds.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerChatMessages.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/people/InboxService.h"
#include "ui/people/PeerInboxItems.h"
#include "ui/people/windows/CommentDlg.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

const std::string kOwner = "B0B00000000000000000000000000002";
// No contact record is added for this GUID, so it works as an owner the profile does not know.
const std::string kStranger(32, 'C');
const std::string kFile(32, 'F');
const std::string kOwnClient = "A11CE000000000000000000000000001";

// The member at the comment window: writes the text and presses OK, or
// cancels when there is none.
class Commenter : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        // Counted before the text is looked at, so a window that ends in Cancel counts as shown
        // too.
        ++shown;
        dialog.InitDialog();
        if (text.empty())
            return IDCANCEL;
        qobject_cast<QPlainTextEdit*>(GetDlgItem(dialog, CCommentDlg::kComment))->setPlainText(QString::fromStdString(text));
        (void)dialog.OnCommand(IDOK);
        // An OK that the dialog does not accept is reported as IDCANCEL, because its own result
        // decides.
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    std::string text;
    int shown = 0;
};

// A member's profile with a contact and one of the contact's files; what is
// sent reaches the inbox of the same profile, as the owner's peer request
// handler would store it.
class CommentRequestTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        DispatchFixture::SetUp();
        ASSERT_TRUE(m_user.Open("Software\\Project Tulk\\CommentRequestTest\\User", nullptr));
        ASSERT_TRUE(m_global.Open("Software\\Project Tulk\\CommentRequestTest\\Global", nullptr));
        RegisterUserSettingsSchema(m_user);
        // These two names are what the stored row must show later as the sender's user name and
        // alias.
        m_user.SetString("Username", "ann", false);
        m_user.SetString("ScreenName", "Ann A.", false);
        SetServiceSettings(&m_global, &m_user);
        m_appScope = std::make_unique<CurrentInstance<INetworkApplication>::Scope>(m_app);
        ContactCollection.store(m_contacts.get());
        auto owner = std::make_unique<CT_ContactBaseInfo>();
        owner->UserGUID.SetValue(kOwner);
        owner->Username.SetValue("bob");
        // The record is written to the database while it is still owned here, then moved into the
        // live collection. The contact ends up in both, and owner is empty afterwards.
        ASSERT_EQ(DB_AddRecord(owner.get()), 1);
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(owner)), 0);
        CT_FileInfo file;
        file.FileGUID.SetValue(kFile);
        file.OwnerClientGUID.SetValue(kOwner);
        file.Name.SetValue("Beach.jpg");
        ASSERT_EQ(DB_AddRecord(&file), 1);
    }
    void TearDown() override
    {
        // The shared pointers are cleared while the objects behind them still exist: m_contacts,
        // m_app and the two settings are members and last until the fixture is destroyed.
        ContactCollection.store(nullptr);
        m_appScope.reset();
        SetServiceSettings(nullptr, nullptr);
        DispatchFixture::TearDown();
    }

    bool Comment(const std::string& owner, const std::string& file)
    {
        const CurrentInstance<IModalRunner>::Scope runner(m_commenter);
        // The callback returns true whenever it is reached, so a false from Comment means the
        // request gave up before sending. It also notes the recipient first, which lets a test
        // tell "not sent" from "sent but not stored".
        return CCommentRequest(
                   [this](const std::string& to, const std::string& userName, const std::string& alias,
                          const std::string& fileName, const std::string& fileGuid, const std::string& text) {
                       m_sentTo.push_back(to);
                       const std::unique_ptr<ccm::message> message =
                           NewCommentMessage(userName, alias, fileName, fileGuid, text);
                       CInboxService().HandleComment(kOwnClient, *message->request->Get<ccm::SendComment>());
                       return true;
                   })
            .CommentOnFile(nullptr, owner, file);
    }
    // Selects an inbox row by its type, then uses the filled item to fetch the text separately.
    // The type is compared again after the select, so an item that was not filled counts as a
    // failure. The text comes in a malloc block, copied by its length and freed here.
    static bool ReadComment(CT_InBox& item, std::string& text)
    {
        CSimpleSelectCmd read(&item, &item.TypeFlag, "0013");
        char* data = nullptr;
        int length = 0;
        if (!RunDbCommandNow(read) || item.TypeFlag.GetValue() != "0013" || DB_GetInboxText(&item, &data, &length) == 0)
            return false;
        text.assign(data, static_cast<std::size_t>(length));
        std::free(data);
        return true;
    }

    CLiveOption m_user;
    CLiveOption m_global;
    CNetworkApplication m_app;
    // Held by pointer so that SetUp can begin the scope and TearDown can end it, ahead of the
    // destruction of the other members.
    std::unique_ptr<CurrentInstance<INetworkApplication>::Scope> m_appScope;
    const std::unique_ptr<CSelfManagedCollection> m_contacts {CSelfManagedCollection::Create("Contacts")};
    Commenter m_commenter;
    std::vector<std::string> m_sentTo;
};

TEST_F(CommentRequestTest, TheWrittenCommentReachesTheOwnersInboxWhole)
{
    // 4998 characters, some of them two bytes long.
    std::string text;
    // The loop adds 1250 two-byte letters and 1249 line breaks, and the x's another 2499
    // characters. That makes 4998 characters in 6248 bytes, so a length taken in one unit and used
    // in the other would not give the same text back.
    for (int i = 0; i < 2499; ++i)
        text += i % 2 == 0 ? "\xC3\xA9" : "\n";
    text += std::string(2499, 'x');
    m_commenter.text = text;
    ASSERT_TRUE(Comment(kOwner, kFile));
    EXPECT_EQ(m_sentTo, std::vector<std::string>{kOwner});

    CT_InBox item;
    std::string stored;
    ASSERT_TRUE(ReadComment(item, stored));
    EXPECT_EQ(stored, text);
    EXPECT_EQ(item.SenderClientGUID.GetValue(), kOwnClient);
    EXPECT_EQ(item.SenderUserName.GetValue(), "ann");
    EXPECT_EQ(item.SenderAlias.GetValue(), "Ann A.");
    EXPECT_EQ(item.SenderContentGUID.GetValue(), kFile);
    EXPECT_EQ(item.SenderContentName.GetValue(), "Beach.jpg");
    EXPECT_EQ(item.SenderContentType.GetValue(), "COMM");
    EXPECT_EQ(item.UniGuid.GetValue().size(), 32u) << "a new comment GUID keys the row";
}

TEST_F(CommentRequestTest, NothingIsSentForAnUnknownFileOrOwnerOrWithoutAText)
{
    // A text is set so that the three refusals below cannot come from an empty one: the first two
    // name no known file, the third an owner who is not a contact.
    m_commenter.text = "lovely";
    EXPECT_FALSE(Comment(kOwner, std::string(32, 'E')));
    EXPECT_FALSE(Comment(kOwner, ""));
    EXPECT_FALSE(Comment(kStranger, kFile));
    EXPECT_EQ(m_commenter.shown, 0) << "the window opens only for a known file of a contact";
    // With file and owner both known the window does open, and the runner cancels it for want of a
    // text. The count goes from 0 to 1 while the list of recipients stays empty.
    m_commenter.text.clear();
    EXPECT_FALSE(Comment(kOwner, kFile));
    EXPECT_EQ(m_commenter.shown, 1);
    EXPECT_TRUE(m_sentTo.empty());
}

TEST(SendComment, ACommentWithoutANetworkIsNotSentAndCarriesANewGuid)
{
    // This test does not use the fixture, so it publishes no application for the comment to be
    // sent through.
    EXPECT_FALSE(SendComment(kOwner, "ann", "Ann", "Beach.jpg", kFile, "hi"));
    // Both messages get the same arguments, so a difference between their GUIDs can only come from
    // the making of the message.
    const auto first = NewCommentMessage("ann", "Ann", "Beach.jpg", kFile, "hi");
    const auto second = NewCommentMessage("ann", "Ann", "Beach.jpg", kFile, "hi");
    EXPECT_NE(first->request->Get<ccm::SendComment>()->CommentGUID,
              second->request->Get<ccm::SendComment>()->CommentGUID);
}

} // namespace
