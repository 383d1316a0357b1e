#include "core/runtime/CurrentInstance.h"
#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/windows/AccessTrees.h"
#include "ui/albums/windows/AddWizDlg.h"
#include "ui/albums/windows/AlbumPropertiesBasicDlg.h"
#include "ui/albums/windows/ChooseTypeDlg.h"
#include "ui/albums/windows/SuggestAddDlg.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumAccessDlg.h"
#include "ui/albums/windows/AlbumPermitDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/albums/windows/SelectAlbumDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tulk::test;

namespace {

// Stands in for the member at the one nested dialog a test expects.
class OneModal : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        ++runs;
        dialog.InitDialog();
        return step ? step(dialog) : IDCANCEL;
    }
    std::function<int(CVadroDlg&)> step;
    int runs = 0;
};

int Ended(const CVadroDlg& dialog)
{
    return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QString Text(const QWidget& dialog, int id)
{
    if (const auto* label = qobject_cast<const QLabel*>(GetDlgItem(dialog, id)))
        return label->text();
    return qobject_cast<const QLineEdit*>(GetDlgItem(dialog, id))->text();
}

class AlbumDialogsTest : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        AlbumDialogFixture::SetUp();
    }

    OneModal m_modal;
    CurrentInstance<IModalRunner>::Scope m_modalScope{m_modal};
};

TEST_F(AlbumDialogsTest, ANewAlbumPicksAContactThroughTheAccessDialogAndIsStoredOnOk)
{
    CAddEditAlbumDlg dialog(true, nullptr, &m_settings);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText().toStdString(), "Add Album");
    EXPECT_EQ(Text(dialog, IDC_ALBUM_NAME).toStdString(), "New Album");
    EXPECT_TRUE(qobject_cast<QRadioButton*>(GetDlgItem(dialog, IDC_VISIBLE_PRIVATE))->isChecked());
    EXPECT_TRUE(GetDlgItem(dialog, IDC_SELECT_CONTACTS)->isEnabled());
    EXPECT_FALSE(GetDlgItem(dialog, IDC_PARENT_PATH)->isVisibleTo(&dialog));

    m_modal.step = [](CVadroDlg& nested) {
        auto& access = dynamic_cast<CAlbumAccessDlg&>(nested);
        auto* all = qobject_cast<QTreeWidget*>(GetDlgItem(access, IDC_ACCESS_ALL));
        EXPECT_EQ(CAccessTrees::MemberOf(all->currentItem()), kContact1) << "the first contact is selected";
        EXPECT_TRUE(GetDlgItem(access, IDC_ACCESS_ADD)->isEnabled());
        EXPECT_FALSE(GetDlgItem(access, IDC_ACCESS_REMOVE)->isEnabled());
        (void)access.OnCommand(IDC_ACCESS_ADD);
        (void)access.OnCommand(IDOK);
        return Ended(access);
    };
    (void)dialog.OnCommand(IDC_SELECT_CONTACTS);
    EXPECT_EQ(m_modal.runs, 1);
    EXPECT_EQ(Text(dialog, IDC_CONTACTS_SUMMARY).toStdString(), "Shared with: user1");
    EXPECT_EQ(Text(dialog, IDC_GROUPS_SUMMARY).toStdString(), "No groups selected");

    qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_ALBUM_NAME))->setText(QStringLiteral("Holiday"));
    (void)dialog.OnCommand(IDOK);
    ASSERT_EQ(Ended(dialog), IDOK);
    const std::string guid = dialog.GetNewAlbumGuid();
    ASSERT_FALSE(guid.empty());
    EXPECT_EQ(Row(guid)->AlbumName.GetValue(), "Holiday");
    EXPECT_EQ(Permits(guid), 1);
    EXPECT_EQ(m_shares.told, std::vector<std::string>{kContact1 + "@" + guid});
}

TEST_F(AlbumDialogsTest, AFailedStoreKeepsTheDialogOpenWithoutAnAlbum)
{
    Refuse("INSERT", "AlbumInfo");
    CAddEditAlbumDlg dialog(false, nullptr, &m_settings);
    dialog.InitDialog();
    (void)dialog.OnCommand(IDOK);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.GetNewAlbumGuid().empty());
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, IDS_ALBUM_NOT_SAVED);
}

TEST_F(AlbumDialogsTest, ASubAlbumShowsItsParentPathAndTheTopsSharingReadOnly)
{
    CAddEditAlbumDlg dialog(false, nullptr, &m_settings);
    dialog.SetParentAlbumGuid(kSub);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText().toStdString(), "Add Sub-Album");
    EXPECT_EQ(Text(dialog, IDC_PARENT_PATH).toStdString(), "album B \\ album C");
    EXPECT_FALSE(GetDlgItem(dialog, IDC_VISIBLE_PUBLIC)->isEnabled());
    EXPECT_FALSE(GetDlgItem(dialog, IDC_SELECT_CONTACTS)->isEnabled());
    EXPECT_EQ(Text(dialog, IDC_GROUPS_SUMMARY).toStdString(), "Shared with group: Family");
}

TEST_F(AlbumDialogsTest, ThePermitDialogMadePublicDisablesTheTreesAndDropsTheList)
{
    CAlbumPermitDlg dialog(nullptr, kPrivateTop);
    dialog.InitDialog();
    auto* chosen = qobject_cast<QTreeWidget*>(GetDlgItem(dialog, IDC_ACCESS_CHOSEN));
    EXPECT_TRUE(chosen->isEnabled());
    EXPECT_EQ(chosen->topLevelItem(0)->child(0)->text(0).toStdString(), "user1");
    EXPECT_EQ(chosen->topLevelItem(1)->child(0)->text(0).toStdString(), "Family");
    chosen->setCurrentItem(chosen->topLevelItem(1)->child(0));
    (void)dialog.OnCommand(IDC_ACCESS_REMOVE);
    EXPECT_EQ(chosen->topLevelItem(1)->child(0)->text(0).toStdString(), "No groups selected");

    qobject_cast<QRadioButton*>(GetDlgItem(dialog, IDC_VISIBLE_PUBLIC))->click();
    EXPECT_FALSE(chosen->isEnabled());
    EXPECT_FALSE(GetDlgItem(dialog, IDC_ACCESS_ADD)->isEnabled());
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(Ended(dialog), IDOK);
    EXPECT_EQ(Kind(kPrivateTop), "0002");
    EXPECT_EQ(Permits(kPrivateTop), 0);
    EXPECT_TRUE(m_shares.told.empty());
}

TEST_F(AlbumDialogsTest, TheAlbumChooserFollowsTheTreeAndSelectsANewAlbum)
{
    CSelectAlbumDlg dialog(nullptr, false);
    dialog.ShowNewButton(true);
    dialog.SetSelectedAlbumGuid(kSub);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetSelectedAlbumGuid(), kSub);
    EXPECT_TRUE(GetDlgItem(dialog, IDOK)->isEnabled());
    EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 2) << "no offline albums";
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    EXPECT_TRUE(dialog.GetSelectedAlbumGuid().empty());
    EXPECT_FALSE(GetDlgItem(dialog, IDOK)->isEnabled());

    m_modal.step = [](CVadroDlg& nested) {
        (void)nested.OnCommand(IDOK);
        return Ended(nested);
    };
    (void)dialog.OnCommand(IDC_SELECT_NEW);
    const std::string made = dialog.GetSelectedAlbumGuid();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(Kind(made), "0003") << "no settings store: the defaults";
    EXPECT_TRUE(GetDlgItem(dialog, IDOK)->isEnabled());
    (void)dialog.OnCommand(IDCANCEL);
    EXPECT_TRUE(dialog.GetSelectedAlbumGuid().empty());
}

TEST_F(AlbumDialogsTest, TheSmallDialogsStoreTheirChoicesOnlyWhenChosen)
{
    m_settings.RegisterDWORD("HideAddWizard", "Application", 0, true);
    for (const char* name : {"DoScanImage", "DoScanVideo", "DoScanAudio"})
        m_settings.RegisterDWORD(name, "Application", 1, true);
    const auto tick = [](QWidget& dialog, int id, bool on) {
        qobject_cast<QCheckBox*>(GetDlgItem(dialog, id))->setChecked(on);
    };
    const auto setting = [this](const char* name) {
        std::uint32_t value = 9;
        (void)m_settings.GetDWORD(name, value);
        return value;
    };

    CAddWizDlg cancelled(nullptr, &m_settings);
    cancelled.InitDialog();
    tick(cancelled, IDC_ADDWIZ_EXPERT, true);
    (void)cancelled.OnCommand(IDCANCEL);
    EXPECT_EQ(cancelled.GetChoice(), IDCANCEL);
    EXPECT_EQ(setting("HideAddWizard"), 0U) << "a cancelled wizard stores nothing";
    CAddWizDlg chosen(nullptr, &m_settings);
    chosen.InitDialog();
    tick(chosen, IDC_ADDWIZ_EXPERT, true);
    (void)chosen.OnCommand(IDC_ADDWIZ_SCAN);
    EXPECT_EQ(chosen.GetChoice(), 12483);
    EXPECT_EQ(Ended(chosen), IDOK);
    EXPECT_EQ(setting("HideAddWizard"), 1U);

    CSuggestAddDlg suggest(nullptr);
    suggest.InitDialog();
    (void)suggest.OnCommand(IDC_SUGGEST_SCAN);
    EXPECT_EQ(suggest.GetChoice(), CSuggestAddDlg::kScan);

    CChooseTypeDlg types(nullptr, &m_settings);
    types.InitDialog();
    EXPECT_TRUE(qobject_cast<QCheckBox*>(GetDlgItem(types, IDC_TYPE_VIDEO))->isChecked());
    for (const int id : {IDC_TYPE_PICTURES, IDC_TYPE_VIDEO, IDC_TYPE_AUDIO})
        tick(types, id, false);
    (void)types.OnCommand(IDOK);
    EXPECT_EQ(setting("DoScanImage") + setting("DoScanVideo") + setting("DoScanAudio"), 0U) << "all three may be off";

    // A sub-album of an adult tree whose own flag is general reads "No".
    CT_AlbumInfo album;
    album.AlbumName.SetValue("Theirs");
    album.AlbumRatingFlag.SetValue("0001");
    album.AllowDownloads.Set(true);
    CAlbumPropertiesBasicDlg properties(album, nullptr);
    properties.InitDialog();
    EXPECT_EQ(properties.GetBannerText().toStdString(), "Theirs");
    EXPECT_EQ(Text(properties, IDC_PROPERTY_DOWNLOADS).toStdString(), "Yes");
    EXPECT_EQ(Text(properties, IDC_PROPERTY_ADULT).toStdString(), "No");
}

} // namespace
