#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/account/ProfileServerFixture.h"
#include "ui/account/Avatars.h"
#include "ui/account/windows/ProfileUpdateDlg.h"
#include "ui/controls/ColorProgressCtrl.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <string>

using namespace tulk::test;

namespace {

class ProfileUpdateDlgTest : public ProfileServerFixture {
protected:
    void SetUp() override
    {
        TestApp();
        ProfileServerFixture::SetUp();
    }

    // Runs the dialog as the options dialog does; a dialog still open after
    // the bound is cancelled, which the test sees.
    int Run(CProfileUpdateDlg& dialog)
    {
        QTimer::singleShot(10000, &dialog, [&dialog] { dialog.reject(); });
        return dialog.exec();
    }
};

} // namespace

// With nothing to upload the dialog closes at once instead of waiting for
// a Cancel.
TEST_F(ProfileUpdateDlgTest, NothingToUploadClosesAtOnce)
{
    const std::string before = s_server->Command("count");
    CProfileUpdateDlg dialog(m_settings, false, false, false, nullptr);
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_EQ(dialog.Total(), 0);
    EXPECT_FALSE(dialog.HasFailed());
    EXPECT_EQ(s_server->Command("count"), before) << "nothing was sent";
}

TEST_F(ProfileUpdateDlgTest, TheDialogClosesAtItsLastAnswer)
{
    m_settings.SetString("ScreenName", "Ann", true);
    CProfileUpdateDlg identity(m_settings, true, false, false, nullptr);
    EXPECT_EQ(Run(identity), IDOK);
    EXPECT_EQ(identity.Done(), 1);
    EXPECT_FALSE(identity.HasFailed());
    EXPECT_NE(Recorded("UpdateNetworkIdentity", "identity"), "none");
    EXPECT_EQ(Recorded("SetProfile", "values"), "none");

    CProfileUpdateDlg all(m_settings, true, true, true, nullptr);
    EXPECT_EQ(Run(all), IDOK);
    EXPECT_EQ(all.Done(), 3);
    EXPECT_FALSE(all.HasFailed());
    EXPECT_EQ(Recorded("SetAvatar", "token"), "none");
    const auto* bar = dynamic_cast<CColorProgressCtrl*>(GetDlgItem(all, CProfileUpdateDlg::kProgressId));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPos(), 3);
}

// The own avatar's upload goes on after a Cancel, on a thread of the
// session's: the end of the session's network threads waits for it, so
// nothing of it runs on while the settings and the core it uses go. (Each
// of its three server requests is answered after a while.)
TEST_F(ProfileUpdateDlgTest, TheSessionsEndWaitsForTheAvatarUploadACancelLeft)
{
    SetOwnAvatar(m_settings, FlatJpegBytes(64, 64, 90));
    Command("fault delay 0.3");
    CProfileUpdateDlg dialog(m_settings, false, false, true, nullptr);
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    EXPECT_NE(dialog.exec(), IDOK);
    EXPECT_EQ(Recorded("UploadSessionEnd", "completion"), "none") << "the upload was still under way";
    m_profiles.StopAvatarTransfers();
    EXPECT_EQ(Recorded("UploadSessionEnd", "completion"), "0000") << "the upload had ended";
}

TEST_F(ProfileUpdateDlgTest, ARefusedUploadIsReportedAfterTheDialog)
{
    Command("profile_refuse SetProfile");
    CProfileUpdateDlg dialog(m_settings, false, true, false, nullptr);
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_TRUE(dialog.HasFailed());
}
