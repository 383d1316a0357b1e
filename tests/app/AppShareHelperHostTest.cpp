#include "app/AppShareHelperHost.h"
#include "app/MissingWindows.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/app/FakeFrameServices.h"
#include "tests/support/windows/QtTestApp.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/SuggestAddDlg.h"
#include "ui/controls/MessageDlg.h"
#include "ui/people/windows/QuickShareDlg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The member at the share helper's dialogs: a choice in the suggest-add
// dialog, Cancel anywhere else; each dialog is named as it opens.
class MemberAtTheShare : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        if (dynamic_cast<CSuggestAddDlg*>(&dialog) != nullptr) {
            opened.emplace_back("suggest-add");
            (void)dialog.OnCommand(suggestion);
            return IDOK;
        }
        opened.emplace_back(dynamic_cast<CAddEditAlbumDlg*>(&dialog)  ? "album"
                            : dynamic_cast<CQuickShareDlg*>(&dialog) ? "quick share"
                                                                       : "unexpected");
        return IDCANCEL;
    }
    int suggestion = IDCANCEL;
    std::vector<std::string> opened;
};

class AppShareHelperHostTest : public ::testing::Test {
protected:
    void SetUp() override { (void)TestApp(); }

    FakeFrameServices m_services;
    CMissingWindows m_missing;
    CAppShareHelperHost m_host{m_services, m_missing, nullptr};
    MemberAtTheShare m_member;
    CurrentInstance<IModalRunner>::Scope m_memberScope{m_member};
};

TEST_F(AppShareHelperHostTest, TheSuggestedAlbumComesFromTheAlbumDialogOrTheScan)
{
    m_member.suggestion = IDC_SUGGEST_SCAN;
    EXPECT_EQ(m_host.SuggestAddAlbum(), "");
    EXPECT_EQ(m_services.Count("ScanFolderIntoAlbums"), 1);

    m_member.suggestion = IDC_SUGGEST_ADD;
    EXPECT_EQ(m_host.SuggestAddAlbum(), "") << "the album dialog was cancelled";
    m_member.suggestion = IDCANCEL;
    EXPECT_EQ(m_host.SuggestAddAlbum(), "");
    EXPECT_EQ(m_member.opened, (std::vector<std::string>{"suggest-add", "suggest-add", "album", "suggest-add"}));
    EXPECT_EQ(m_services.Count("ScanFolderIntoAlbums"), 1);

    EXPECT_FALSE(m_host.RunQuickShare(std::string(32, 'A')));
    EXPECT_EQ(m_member.opened.back(), "quick share");
}

TEST_F(AppShareHelperHostTest, PickersThatAreNotInTheProgramSaySo)
{
    std::vector<std::string> told;
    const MessageDlgRunner previous = SetMessageDlgRunner([&told](CMessageDlg&) { told.emplace_back("told"); });
    EXPECT_TRUE(m_host.PickEmailRecipients(nullptr).empty());
    EXPECT_TRUE(m_host.PickContacts(nullptr).empty());
    EXPECT_FALSE(m_host.ShowProfileOptions(nullptr));
    EXPECT_EQ(told.size(), 3U);
    EXPECT_EQ(m_missing.Asked(),
              (std::set<std::string>{"Add e-mail addresses", "Add Project Tulk contacts", "Preferences"}));
    (void)SetMessageDlgRunner(previous);
}

} // namespace
