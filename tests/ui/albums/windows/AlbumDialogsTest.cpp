/*
 * Drives the album dialogs without a member at the screen. A test typically builds a dialog, runs
 * InitDialog, sets widgets it finds by control id, and sends a button's id through OnCommand in
 * place of the click. A dialog opened from inside another goes to the fixture's OneModal, whose
 * step plays the member and returns the ending code. The outcome is then read back from the
 * dialog, the settings store and the album database that the fixture holds. ScanOptionsDlgTest
 * adds the settings and a real folder that the scan dialogs need.
 */
#include "app/services/windows/MyListBoxEx.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/StringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/RecordingThumbSource.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "ui/albums/windows/AccessTrees.h"
#include "ui/albums/windows/AddWizDlg.h"
#include "ui/albums/windows/AlbumPropertiesBasicDlg.h"
#include "ui/albums/windows/ChooseTypeDlg.h"
#include "ui/albums/windows/FileTransferCommands.h"
#include "ui/albums/windows/SuggestAddDlg.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumAccessDlg.h"
#include "ui/albums/windows/AlbumPermitDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/AlbumTreeCtrl.h"
#include "ui/albums/windows/ScanAlbumExtOptionsDlg.h"
#include "ui/albums/windows/ScanAlbumOptionsDlg.h"
#include "ui/albums/windows/SelectAlbumDlg.h"
#include "ui/controls/DialogBanner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GroupFrame.h"
#include "ui/controls/InPlaceEdit.h"
#include "ui/controls/ListSelectHeader.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/WrapCheckBox.h"
#include "database/albums/AlbumContents.h"
#include "database/watched/IgnoredFolderFrontEnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// Stands in for the member at the one nested dialog a test expects.
class OneModal : public IModalRunner {
public:
    // No event loop runs here, so step has to finish the nested dialog itself, usually by sending
    // IDOK or IDCANCEL. With no step set the answer is IDCANCEL, as if the member closed the
    // dialog at once.
    int RunModal(CVadroDlg& dialog) override
    {
        ++runs;
        dialog.InitDialog();
        return step ? step(dialog) : IDCANCEL;
    }
    // Stays in force until a test replaces it, so it answers each further nested dialog too. Its
    // return value is what the opening dialog gets from RunModal.
    std::function<int(CVadroDlg&)> step;
    int runs = 0;
};

// Any result other than Accepted gives IDCANCEL, so a dialog that is still open looks the same as
// a cancelled one. Only IDOK proves that the dialog ended.
int Ended(const CVadroDlg& dialog)
{
    return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Tries a label first and a line edit second. The id must name one of these two, because the
// second cast is used without a null check.
QString Text(const QWidget& dialog, int id)
{
    if (const auto* label = qobject_cast<const QLabel*>(GetDlgItem(dialog, id)))
        return label->text();
    return qobject_cast<const QLineEdit*>(GetDlgItem(dialog, id))->text();
}

class AlbumDialogsTest : public AlbumDialogFixture {
protected:
    // TestApp comes before the base's setup because Qt needs its application object before the
    // first widget is built.
    void SetUp() override
    {
        (void)TestApp();
        AlbumDialogFixture::SetUp();
    }

    OneModal m_modal;
    // Declared after m_modal on purpose: members are destroyed in reverse order, so the runner
    // stops being current before it goes away.
    CurrentInstance<IModalRunner>::Scope m_modalScope{m_modal};
};

TEST_F(AlbumDialogsTest, ANewAlbumPicksAContactThroughTheAccessDialogAndIsStoredOnOk)
{
    CAddEditAlbumDlg dialog(true, nullptr, &m_settings);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText().toStdString(), "Add Album");
    ASSERT_NE(dialog.GetBanner(), nullptr);
    EXPECT_FALSE(dialog.GetBanner()->Bitmap().isNull()) << "the album dialogs' banner picture";
    EXPECT_EQ(Text(dialog, IDC_ALBUM_NAME).toStdString(), "New Album");
    EXPECT_TRUE(qobject_cast<QRadioButton*>(GetDlgItem(dialog, IDC_VISIBLE_PRIVATE))->isChecked());
    EXPECT_TRUE(GetDlgItem(dialog, IDC_SELECT_CONTACTS)->isEnabled());
    // isVisibleTo asks whether the control would show if the dialog did. The dialog is not shown
    // in this test, so isVisible would be false for every control and prove nothing.
    EXPECT_FALSE(GetDlgItem(dialog, IDC_PARENT_PATH)->isVisibleTo(&dialog));

    // The rating picture follows the adult box.
    const auto rating = [&dialog] { return qobject_cast<QLabel*>(GetDlgItem(dialog, IDC_ALBUM_RATING))->pixmap().toImage(); };
    const QImage adult(QStringLiteral(":/bitmaps/%1.png").arg(IDB_RATING_ADULT));
    const QImage general(QStringLiteral(":/bitmaps/%1.png").arg(IDB_RATING_GENERAL));
    // Two images that failed to load would compare equal, so the pictures must exist and differ
    // before the comparisons below mean anything.
    ASSERT_FALSE(adult.isNull());
    ASSERT_NE(adult, general);
    EXPECT_EQ(rating(), general);
    EXPECT_EQ(GetDlgItem(dialog, IDC_ALBUM_RATING)->size(), QSize(16, 16));
    // setChecked changes the state but emits no clicked signal, so the command that a click would
    // send follows by hand.
    qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_ALBUM_ADULT))->setChecked(true);
    (void)dialog.OnCommand(IDC_ALBUM_ADULT);
    EXPECT_EQ(rating(), adult);
    qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_ALBUM_ADULT))->setChecked(false);
    (void)dialog.OnCommand(IDC_ALBUM_ADULT);
    EXPECT_EQ(rating(), general);

    // Plays the member in the access dialog: takes the contact that is already selected, adds it
    // and confirms.
    m_modal.step = [](CVadroDlg& nested) {
        // The cast to a reference throws if some other dialog was opened, so a wrong dialog can't
        // pass unnoticed.
        auto& access = dynamic_cast<CAlbumAccessDlg&>(nested);
        EXPECT_FALSE(access.GetBanner()->Bitmap().isNull()) << "the private access dialogs' banner picture";
        auto* all = qobject_cast<QTreeWidget*>(GetDlgItem(access, IDC_ACCESS_ALL));
        EXPECT_EQ(CAccessTrees::MemberOf(all->currentItem()), kContact1) << "the first contact is selected";
        EXPECT_TRUE(GetDlgItem(access, IDC_ACCESS_ADD)->isEnabled());
        // Nothing has been added yet, so there is nothing to remove.
        EXPECT_FALSE(GetDlgItem(access, IDC_ACCESS_REMOVE)->isEnabled());
        (void)access.OnCommand(IDC_ACCESS_ADD);
        (void)access.OnCommand(IDOK);
        return Ended(access);
    };
    (void)dialog.OnCommand(IDC_SELECT_CONTACTS);
    // The nested expectations run only inside step, so this count also proves that they ran at
    // all.
    EXPECT_EQ(m_modal.runs, 1);
    EXPECT_EQ(Text(dialog, IDC_CONTACTS_SUMMARY).toStdString(), "Shared with: user1");
    EXPECT_EQ(Text(dialog, IDC_GROUPS_SUMMARY).toStdString(), "No groups selected");

    qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_ALBUM_NAME))->setText(QStringLiteral("Holiday"));
    (void)dialog.OnCommand(IDOK);
    ASSERT_EQ(Ended(dialog), IDOK);
    // The guid is filled only by a successful store; the test of the failed store below expects it
    // empty.
    const std::string guid = dialog.GetNewAlbumGuid();
    ASSERT_FALSE(guid.empty());
    EXPECT_EQ(Row(guid)->AlbumName.GetValue(), "Holiday");
    EXPECT_EQ(Permits(guid), 1);
    // Comparing the whole list shows that the one chosen contact was told once, with the new
    // album's guid, and that nobody else was.
    EXPECT_EQ(m_shares.told, std::vector<std::string>{kContact1 + "@" + guid});
}

// "Choose Files..." keeps the sharing chosen so far as the next album's
// default, whatever becomes of the dialog afterwards.
// The album's name follows the caption's colon after a space, however wide
// the caption draws in the dialog's font.
TEST_F(AlbumDialogsTest, TheAccessDialogsAlbumNameStandsASpaceAfterItsCaption)
{
    const CPrivateAccessSelection current;
    CPrivateAccessSelection result;
    CAlbumAccessDlg dialog(nullptr, "Alice Mix", current, result);
    dialog.InitDialog();
    const auto* name = qobject_cast<QLabel*>(GetDlgItem(dialog, IDC_ACCESS_ALBUM_NAME));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Alice Mix"));
    // The caption is found by how its text ends, since the test has no control id for it.
    const QLabel* caption = nullptr;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().endsWith(QStringLiteral("private access to:")))
            caption = label;
    ASSERT_NE(caption, nullptr);
    // The horizontal gap measured below says something only if both labels stand on the same line.
    ASSERT_EQ(caption->y(), name->y());
    const QFontMetrics metrics = caption->fontMetrics();
    // Measures where the drawn text ends, not the label's right edge, because a label can be wider
    // than its text.
    const int captionEnd = caption->x() + caption->contentsRect().left() + metrics.horizontalAdvance(caption->text());
    // QLabel gives a negative indent while none is set, which must not pull the start to the left,
    // hence the floor of 0.
    const int nameStart = name->x() + name->contentsRect().left() + std::max(0, name->indent());
    // The gap must be at least one space in the caption's font. For example, a text starting at 10
    // and 100 wide ends at 110; with a space of 4 the name may start at 114 or later.
    EXPECT_GE(nameStart - captionEnd, metrics.horizontalAdvance(QLatin1Char(' ')))
        << "caption ends at " << captionEnd << ", the name starts at " << nameStart;
    // Moving the name to the right must not cut it off: its label has to reach at least to the end
    // of the drawn text.
    EXPECT_GE(name->x() + name->width(), nameStart + name->fontMetrics().horizontalAdvance(name->text()))
        << "the name shows whole";
}

// The defaults are written when the file browser is asked for, not on OK, so the later cancel
// doesn't take them back.
TEST_F(AlbumDialogsTest, ChoosingFilesStoresTheSharingDefaultsEvenWhenCancelled)
{
    const auto setting = [this](const char* name) {
        // Starts at 9, a number no expectation below accepts, so a value left unwritten fails the
        // test.
        std::uint32_t value = 9;
        (void)m_settings.GetDWORD(name, value);
        return value;
    };
    CAddEditAlbumDlg dialog(true, nullptr, &m_settings);
    dialog.InitDialog();
    qobject_cast<QRadioButton*>(GetDlgItem(dialog, IDC_VISIBLE_PUBLIC))->setChecked(true);
    (void)dialog.OnCommand(IDC_VISIBLE_PUBLIC);
    qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_ALBUM_ADULT))->setChecked(true);
    (void)dialog.OnCommand(IDC_CHOOSE_FILES); // the member closes the file browser
    // No step is set in this test, so the runner answers IDCANCEL for the file browser.
    EXPECT_EQ(m_modal.runs, 1);
    (void)dialog.OnCommand(IDCANCEL);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // A public album is stored as 0 in both sharing settings, while the ticked adult box gives a
    // rating of 1.
    EXPECT_EQ(setting("PreferenceAccess"), 0U);
    EXPECT_EQ(setting("PreferenceOffline"), 0U);
    EXPECT_EQ(setting("DefaultImageRating"), 1U);
    EXPECT_EQ(setting("LastAlbumCounter"), 0U) << "no album was made";
}

// The downloads box's text marks its key letter with "&", which the box
// does not draw: it looks as the same text without the mark does, but for
// the underline of the key letter.
TEST_F(AlbumDialogsTest, TheDownloadsBoxDrawsItsKeyLetterMarkAsNoCharacter)
{
    CAddEditAlbumDlg dialog(true, nullptr, &m_settings);
    dialog.InitDialog();
    dialog.show();
    auto* const box = qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_ALLOW_DOWNLOADS));
    ASSERT_NE(box, nullptr);
    // Without the mark in the text, the comparison below would set two equal texts side by side
    // and pass for nothing.
    ASSERT_TRUE(box->text().contains(QStringLiteral("&album")));
    // Beside it in the same dialog, so that it has the same colours and font.
    CWrapCheckBox plain(QString(box->text()).remove(QLatin1Char('&')), box->parentWidget());
    // The same place, size and tick make both boxes wrap and draw alike, which leaves the mark as
    // the only difference.
    plain.setGeometry(box->geometry());
    plain.setChecked(box->isChecked());
    const QImage drawn = box->grab().toImage();
    const QImage expected = plain.grab().toImage();
    // The loop reads both images at the same coordinates, so a difference in size has to stop the
    // test first.
    ASSERT_EQ(drawn.size(), expected.size());
    // Counts the pixels that differ. With a font 16 high the limit is 48, so up to 47 may differ:
    // room for an underline one letter wide. A drawn "&" would also push the rest of its line
    // aside and change far more.
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_LT(differing, 3 * box->fontMetrics().height()) << "only the key letter's underline differs";
    // The mark must not count in the wrapping either, or the box would ask for a height that
    // doesn't fit its drawn text.
    EXPECT_EQ(box->heightForWidth(box->width()), plain.heightForWidth(box->width()));
}

// A refused insert has to leave the dialog unaccepted, hand out no guid and show exactly one
// message, so that a caller can't go on with an album that isn't in the database.
TEST_F(AlbumDialogsTest, AFailedStoreKeepsTheDialogOpenWithoutAnAlbum)
{
    Refuse("INSERT", "AlbumInfo");
    CAddEditAlbumDlg dialog(false, nullptr, &m_settings);
    dialog.InitDialog();
    (void)dialog.OnCommand(IDOK);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.GetNewAlbumGuid().empty());
    // Stops here if no message was shown, because the next line reads the first entry.
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].stringId, IDS_ALBUM_NOT_SAVED);
}

// Sharing belongs to the top album of a tree. The sub-album therefore shows the top's group, with
// the controls that would change it disabled.
TEST_F(AlbumDialogsTest, ASubAlbumShowsItsParentPathAndTheTopsSharingReadOnly)
{
    CAddEditAlbumDlg dialog(false, nullptr, &m_settings);
    // The parent is given before InitDialog, since the banner, path and sharing are checked as
    // soon as that has run.
    dialog.SetParentAlbumGuid(kSub);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText().toStdString(), "Add Sub-Album");
    // The path runs from the top album down to the parent itself; the new album's name is not part
    // of it.
    EXPECT_EQ(Text(dialog, IDC_PARENT_PATH).toStdString(), "album B \\ album C");
    EXPECT_FALSE(GetDlgItem(dialog, IDC_VISIBLE_PUBLIC)->isEnabled());
    EXPECT_FALSE(GetDlgItem(dialog, IDC_SELECT_CONTACTS)->isEnabled());
    EXPECT_EQ(Text(dialog, IDC_GROUPS_SUMMARY).toStdString(), "Shared with group: Family");
}

// Goes through both ways to lose access: one group is removed by hand, then making the album
// public drops whoever is left.
TEST_F(AlbumDialogsTest, ThePermitDialogMadePublicDisablesTheTreesAndDropsTheList)
{
    CAlbumPermitDlg dialog(nullptr, kPrivateTop);
    dialog.InitDialog();
    auto* chosen = qobject_cast<QTreeWidget*>(GetDlgItem(dialog, IDC_ACCESS_CHOSEN));
    EXPECT_TRUE(chosen->isEnabled());
    // The tree has fixed top entries, contacts at 0 and groups at 1, with the members as their
    // children.
    EXPECT_EQ(chosen->topLevelItem(0)->child(0)->text(0).toStdString(), "user1");
    EXPECT_EQ(chosen->topLevelItem(1)->child(0)->text(0).toStdString(), "Family");
    // Remove acts on the current item, so the group is made current first.
    chosen->setCurrentItem(chosen->topLevelItem(1)->child(0));
    (void)dialog.OnCommand(IDC_ACCESS_REMOVE);
    // An emptied branch gets a placeholder child, so child(0) exists here but is no longer a
    // member.
    EXPECT_EQ(chosen->topLevelItem(1)->child(0)->text(0).toStdString(), "No groups selected");

    // click() emits the clicked signal as a real click does, so no command is sent by hand here,
    // unlike after setChecked.
    qobject_cast<QRadioButton*>(GetDlgItem(dialog, IDC_VISIBLE_PUBLIC))->click();
    EXPECT_FALSE(chosen->isEnabled());
    EXPECT_FALSE(GetDlgItem(dialog, IDC_ACCESS_ADD)->isEnabled());
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(Ended(dialog), IDOK);
    EXPECT_EQ(Kind(kPrivateTop), "0002");
    // user1 was still in the chosen tree when OK was sent, yet no permit is left. The contact
    // isn't told of a share either.
    EXPECT_EQ(Permits(kPrivateTop), 0);
    EXPECT_TRUE(m_shares.told.empty());
}

TEST_F(AlbumDialogsTest, TheAlbumChooserFollowsTheTreeAndSelectsANewAlbum)
{
    CSelectAlbumDlg dialog(nullptr, false);
    dialog.ShowNewButton(true);
    // The preselection is set before InitDialog and must survive it.
    dialog.SetSelectedAlbumGuid(kSub);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetSelectedAlbumGuid(), kSub);
    EXPECT_TRUE(GetDlgItem(dialog, IDOK)->isEnabled());
    EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 2) << "no offline albums";
    // The top entries of this tree are groups, not albums, so choosing one empties the answer and
    // disables OK.
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    EXPECT_TRUE(dialog.GetSelectedAlbumGuid().empty());
    EXPECT_FALSE(GetDlgItem(dialog, IDOK)->isEnabled());

    // Accepts the nested dialog for a new album just as it opens, with its proposed name and
    // sharing.
    m_modal.step = [](CVadroDlg& nested) {
        (void)nested.OnCommand(IDOK);
        return Ended(nested);
    };
    (void)dialog.OnCommand(IDC_SELECT_NEW);
    // The chooser moves its selection to the album just made, which enables OK again.
    const std::string made = dialog.GetSelectedAlbumGuid();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(Kind(made), "0003") << "no settings store: the defaults";
    EXPECT_TRUE(GetDlgItem(dialog, IDOK)->isEnabled());
    (void)dialog.OnCommand(IDCANCEL);
    // Cancel empties the answer although an album is selected, so a caller can take an empty guid
    // as "no choice". The new album was already stored when its own dialog ended, as the Kind
    // check above shows.
    EXPECT_TRUE(dialog.GetSelectedAlbumGuid().empty());
}

// Copying files to an album: the album the member picks in the chooser is
// the next copy's preselection, also when he cancels; cancelled, nothing is
// copied.
TEST_F(AlbumDialogsTest, TheCopysAlbumPickIsRememberedAlsoWhenCancelled)
{
    // Gives the remembered target a known value that differs from the album picked below, so that
    // both the reading and the writing of the setting show.
    m_settings.SetString("LastSelectedAlbumTargetGuid", kSub, false);
    std::string preselected;
    m_modal.step = [&preselected](CVadroDlg& nested) {
        auto& chooser = dynamic_cast<CSelectAlbumDlg&>(nested);
        // Read before the tree is touched, so it holds the preselection and not the member's pick.
        preselected = chooser.GetSelectedAlbumGuid();
        (void)chooser.Tree()->SelectAlbum(kPublicTop);
        (void)nested.OnCommand(IDCANCEL);
        return Ended(nested);
    };
    // An empty return means that no album received the files.
    EXPECT_TRUE(CopyOrMoveFiles({std::string(32, '9')}, true, false, kPrivateTop, &m_settings, nullptr).empty());
    EXPECT_EQ(m_modal.runs, 1);
    EXPECT_EQ(preselected, kSub);
    std::string stored;
    ASSERT_TRUE(m_settings.GetStdString("LastSelectedAlbumTargetGuid", stored));
    // The setting moved from kSub to kPublicTop, even though the chooser's own answer after a
    // cancel is empty.
    EXPECT_EQ(stored, kPublicTop);
    std::vector<std::string> linked;
    ASSERT_TRUE(DB_GetAlbumFileGuids(kPublicTop, &linked, false));
    EXPECT_TRUE(linked.empty()) << "a cancelled copy adds nothing";
}

TEST_F(AlbumDialogsTest, TheAlbumChoosersPreviewFollowsTheSelection)
{
    RecordingThumbSource source;
    // The source is made current before the dialog is built and declared ahead of it, so it
    // outlives the dialog that asks it for pictures.
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    CSelectAlbumDlg dialog(nullptr, false);
    dialog.SetSelectedAlbumGuid(kSub);
    dialog.InitDialog();
    ASSERT_NE(dialog.Preview(), nullptr);
    // The recorded key joins the album's guid and a picture number, so this proves both which
    // album and which picture the first cell shows.
    EXPECT_EQ(RecordingThumbSource::KeyOf(dialog.Preview()->Cells()[0]->GetPicture()), kSub + "-1");
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0));
    EXPECT_EQ(dialog.Preview()->Cells()[0]->GetPicture(), nullptr) << "a group clears it";
    // The whole record holds one request for kSub: choosing the group cleared the preview without
    // asking the source again.
    EXPECT_EQ(source.albums, std::vector<std::string>{kSub});
}

// Takes the small dialogs one after another. They share one settings store, so the values left by
// one are there for the next.
TEST_F(AlbumDialogsTest, TheSmallDialogsStoreTheirChoicesOnlyWhenChosen)
{
    // Registered as 0, so the 1 expected further down can only come from the wizard that was
    // confirmed.
    m_settings.RegisterDWORD("HideAddWizard", "Application", 0, true);
    for (const char* name : {"DoScanImage", "DoScanVideo", "DoScanAudio"})
        m_settings.RegisterDWORD(name, "Application", 1, true);
    // Changes only the box and sends no command, so the dialogs have to read the boxes when they
    // end.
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
    // A choice button ends the wizard as accepted, so the result alone doesn't tell which button
    // it was; GetChoice does.
    EXPECT_EQ(Ended(chosen), IDOK);
    EXPECT_EQ(setting("HideAddWizard"), 1U);

    CSuggestAddDlg suggest(nullptr);
    suggest.InitDialog();
    // One label with a picture is enough; the labels' order and ids don't matter.
    bool pictured = false;
    for (const QLabel* label : suggest.findChildren<QLabel*>())
        pictured = pictured || !label->pixmap().isNull();
    EXPECT_TRUE(pictured) << "its picture";
    (void)suggest.OnCommand(IDC_SUGGEST_SCAN);
    EXPECT_EQ(suggest.GetChoice(), CSuggestAddDlg::kScan);

    CChooseTypeDlg types(nullptr, &m_settings);
    types.InitDialog();
    // The box starts ticked from the registered 1, so the zeros expected below come from clearing
    // it.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(GetDlgItem(types, IDC_TYPE_VIDEO))->isChecked());
    for (const int id : {IDC_TYPE_PICTURES, IDC_TYPE_VIDEO, IDC_TYPE_AUDIO})
        tick(types, id, false);
    (void)types.OnCommand(IDOK);
    // The values are unsigned, so the sum is 0 only if each of the three is 0. A value left at 9
    // would show.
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

// "Media types" draws its choices inside the group frame "Select types", as
// the other dialogs draw their groups.
TEST_F(AlbumDialogsTest, TheMediaTypesSitInTheirGroupFrame)
{
    CChooseTypeDlg types(nullptr, &m_settings);
    types.InitDialog();
    const CGroupFrame* frame = nullptr;
    for (const QLabel* label : types.findChildren<QLabel*>()) {
        if (label->text() != QStringLiteral("Select types"))
            continue;
        // A frame is itself a kind of QLabel, so a plain label with the same text also gets this
        // far; the cast tells them apart by giving null.
        frame = dynamic_cast<const CGroupFrame*>(label);
        EXPECT_NE(frame, nullptr) << "the caption is the frame's, not a text of its own";
    }
    ASSERT_NE(frame, nullptr);
    // Moves only the top edge down by 9 to leave out the caption's strip: a frame from 20 to 119
    // counts as inside from 29 to 119. Geometry is relative to the parent, so the frame and the
    // boxes need the same parent for this to hold.
    const QRect inside = frame->geometry().adjusted(0, 9, 0, 0);
    for (const int id : {IDC_TYPE_PICTURES, IDC_TYPE_VIDEO, IDC_TYPE_AUDIO})
        EXPECT_TRUE(inside.contains(GetDlgItem(types, id)->geometry())) << id;
}

// Adds what the scan dialogs read when they open: registered settings with known starting values,
// and an existing, empty folder under the fixture's home. Tests override single settings before
// they build a dialog.
class ScanOptionsDlgTest : public AlbumDialogsTest {
protected:
    void SetUp() override
    {
        AlbumDialogsTest::SetUp();
        for (const auto& [name, value] : {std::pair{"AlbumScanSubDirs", 1}, std::pair{"AlbumScanOffline", 0},
                                          std::pair{"AlbumScanPrivate", 1}, std::pair{"AlbumScanAdult", 0},
                                          std::pair{"DoScanImage", 1}, std::pair{"DoScanVideo", 1},
                                          std::pair{"DoScanAudio", 1}, std::pair{"AlbumScanNaming", 0}})
            m_settings.RegisterDWORD(name, "Application", static_cast<std::uint32_t>(value), true);
        m_settings.RegisterDWORD("ImageSelectMinSize", "Images", 0, true);
        m_settings.RegisterString("LastAlbumScanFolder", "Application", "", true);
        m_folder = (m_home.path() / "disc").string();
        // The folder has to be real, because Start is enabled only for a folder that exists.
        std::filesystem::create_directories(m_folder);
    }

    std::uint32_t Dword(const char* name)
    {
        // No test expects 99, so a value left unwritten can't pass for a stored one.
        std::uint32_t value = 99;
        (void)m_settings.GetDWORD(name, value);
        return value;
    }

    bool Checked(const QWidget& dialog, int id)
    {
        // QAbstractButton is the common base of radio buttons and check boxes, so this serves both
        // kinds.
        return qobject_cast<const QAbstractButton*>(GetDlgItem(dialog, id))->isChecked();
    }

    std::string m_folder;
};

TEST_F(ScanOptionsDlgTest, OpensWithTheSavedAccessAndStartSavesTheChoices)
{
    struct Case {
        std::uint32_t offline, isPrivate;
        int checked;
    };
    // Offline wins over private: with both set, only the offline button is checked. The private
    // flag decides between private and public only while offline is 0.
    for (const Case& c : {Case{1, 1, IDC_VISIBLE_OFFLINE}, Case{0, 0, IDC_VISIBLE_PUBLIC},
                          Case{0, 1, IDC_VISIBLE_PRIVATE}}) {
        m_settings.SetDWORD("AlbumScanOffline", c.offline, false);
        m_settings.SetDWORD("AlbumScanPrivate", c.isPrivate, false);
        CScanAlbumOptionsDlg dialog(nullptr, "", m_settings);
        dialog.InitDialog();
        // Goes through all three buttons, so a second checked one would fail as well.
        for (const int id : {IDC_VISIBLE_OFFLINE, IDC_VISIBLE_PUBLIC, IDC_VISIBLE_PRIVATE})
            EXPECT_EQ(Checked(dialog, id), id == c.checked) << c.offline << c.isPrivate << " " << id;
        EXPECT_EQ(GetDlgItem(dialog, IDC_SELECT_CONTACTS)->isEnabled(), c.checked == IDC_VISIBLE_PRIVATE);
    }

    m_settings.SetString("LastAlbumScanFolder", "/no/such/folder", false);
    CScanAlbumOptionsDlg dialog(nullptr, "", m_settings);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText().toStdString(), "Instant Album Builder");
    // A saved folder that is gone still shows in the edit, where the member can correct it; only
    // Start is held back.
    EXPECT_EQ(Text(dialog, IDC_SCAN_FOLDER_EDIT).toStdString(), "/no/such/folder");
    EXPECT_FALSE(GetDlgItem(dialog, IDOK)->isEnabled()) << "only an existing folder is scanned";
    // Start has to follow the text at once: no command is sent and no event loop runs before the
    // next check.
    qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_SCAN_FOLDER_EDIT))->setText(QString::fromStdString(m_folder));
    EXPECT_TRUE(GetDlgItem(dialog, IDOK)->isEnabled());

    // Starting offline stores "not private" whatever was stored before.
    (void)dialog.OnCommand(IDC_VISIBLE_OFFLINE);
    EXPECT_EQ(Text(dialog, IDC_CONTACTS_SUMMARY).toStdString(), "No contacts selected");
    qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_SCAN_SUBFOLDERS))->setChecked(false);
    qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_ALBUM_ADULT))->setChecked(true);
    (void)dialog.OnCommand(IDOK);
    ASSERT_EQ(Ended(dialog), IDOK);
    EXPECT_EQ(dialog.Folder(), m_folder);
    EXPECT_FALSE(dialog.CopyFirst());
    EXPECT_EQ(Dword("AlbumScanOffline"), 1U);
    // Private was left at 1 by the last case above, so this 0 was written by Start.
    EXPECT_EQ(Dword("AlbumScanPrivate"), 0U);
    EXPECT_EQ(Dword("AlbumScanSubDirs"), 0U);
    EXPECT_EQ(Dword("AlbumScanAdult"), 1U);
    std::string saved;
    ASSERT_TRUE(m_settings.GetStdString("LastAlbumScanFolder", saved));
    EXPECT_EQ(saved, m_folder);

    // A folder handed over by the caller replaces the saved one.
    CScanAlbumOptionsDlg handed(nullptr, "/handed/over", m_settings);
    handed.InitDialog();
    EXPECT_EQ(Text(handed, IDC_SCAN_FOLDER_EDIT).toStdString(), "/handed/over");
    // The second dialog opens with what the first one saved, so the choices last beyond the dialog
    // that made them.
    EXPECT_TRUE(Checked(handed, IDC_VISIBLE_OFFLINE));
    EXPECT_FALSE(Checked(handed, IDC_SCAN_SUBFOLDERS));
}

// "Start Scan!" follows the folder while the dialog runs, also when nothing
// is typed: it is looked at whenever the window has nothing else to do.
TEST_F(ScanOptionsDlgTest, StartFollowsTheFolderWhileTheDialogRuns)
{
    m_settings.SetDWORD("AlbumScanPrivate", 0, false); // public: no contacts to choose
    CScanAlbumOptionsDlg dialog(nullptr, m_folder, m_settings);
    // Shown, not just initialised, since the folder is watched while the window is up.
    dialog.show();
    // Runs the event loop for about 20 ms so that pending events are done and the dialog gets its
    // idle moment. Without it a change on disk would go unnoticed, as nothing in the dialog was
    // touched.
    const auto idle = [] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    };
    idle();
    EXPECT_TRUE(GetDlgItem(dialog, IDOK)->isEnabled());
    std::filesystem::remove(m_folder);
    idle();
    EXPECT_FALSE(GetDlgItem(dialog, IDOK)->isEnabled()) << "the folder went";
    (void)dialog.OnCommand(IDOK);
    // The command is sent although the button is disabled, so the dialog must refuse it by
    // checking the folder itself.
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "nothing to scan";
    std::filesystem::create_directories(m_folder);
    idle();
    EXPECT_TRUE(GetDlgItem(dialog, IDOK)->isEnabled());
    // The other controls keep their states.
    EXPECT_TRUE(GetDlgItem(dialog, IDC_SCAN_SUBFOLDERS)->isEnabled());
    EXPECT_TRUE(GetDlgItem(dialog, IDC_ALBUM_ADULT)->isEnabled());
    // Disabled because the album is public. The idle check may change Start, but must not enable
    // or disable its neighbours.
    EXPECT_FALSE(GetDlgItem(dialog, IDC_SELECT_CONTACTS)->isEnabled());
    EXPECT_TRUE(GetDlgItem(dialog, IDC_SCAN_BROWSE)->isEnabled());
}

TEST_F(ScanOptionsDlgTest, TheChosenContactsAndGroupsAreTheSelection)
{
    CScanAlbumOptionsDlg dialog(nullptr, m_folder, m_settings);
    dialog.InitDialog();
    // Adds the contact that the access dialog has selected on opening, and confirms.
    m_modal.step = [](CVadroDlg& nested) {
        auto& access = dynamic_cast<CAlbumAccessDlg&>(nested);
        auto* all = qobject_cast<QTreeWidget*>(GetDlgItem(access, IDC_ACCESS_ALL));
        EXPECT_EQ(CAccessTrees::MemberOf(all->currentItem()), kContact1);
        (void)access.OnCommand(IDC_ACCESS_ADD);
        (void)access.OnCommand(IDOK);
        return Ended(access);
    };
    (void)dialog.OnCommand(IDC_SELECT_CONTACTS);
    EXPECT_EQ(Text(dialog, IDC_CONTACTS_SUMMARY).toStdString(), "Shared with: user1");
    EXPECT_EQ(Text(dialog, IDC_GROUPS_SUMMARY).toStdString(), "No groups selected");
    // A cancelled choice keeps the selection.
    m_modal.step = [](CVadroDlg&) { return IDCANCEL; };
    (void)dialog.OnCommand(IDC_SELECT_CONTACTS);
    (void)dialog.OnCommand(IDOK);
    ASSERT_EQ(Ended(dialog), IDOK);
    // The cancelled second visit neither emptied nor doubled the selection. The count is asserted
    // first because the next line reads entry 0.
    ASSERT_EQ(dialog.Selection().Entries().size(), 1U);
    EXPECT_EQ(dialog.Selection().Entries()[0].memberGuid, kContact1);
}

// With confirmation off, the copy setting decides and nobody is asked. With it on, the member's
// answer decides, and cancelling the question also keeps the dialog from being accepted.
TEST_F(ScanOptionsDlgTest, AFolderOnADiscIsCopiedFirstAsTheMemberOrTheSettingsSay)
{
    // Builds the drive table from one line in the form of the Linux mount table: device, mount
    // point, file system, options. With m_folder as the mount point of an iso9660 file system, the
    // test folder counts as a disc without any drive.
    const auto disc = [this] { return CDriveKinds("/dev/sr0 " + m_folder + " iso9660 ro 0 0\n", nullptr); };
    struct Case {
        std::uint32_t confirm, copy;
        int answer; // the member's, when asked
        bool accepted, copyFirst;
    };
    // In the third case the copy setting is 0 but the answer is yes, and the files are copied
    // first: once asked, the member overrules the setting.
    for (const Case& c : {Case{0, 0, 0, true, false}, Case{0, 1, 0, true, true},
                          Case{1, 0, kPromptYes, true, true}, Case{1, 0, kPromptCancel, false, false}}) {
        m_settings.SetDWORD("ConfirmImageCopy", c.confirm, false);
        m_settings.SetDWORD("DoImageCopy", c.copy, false);
        // An answer is scripted only for the cases in which the question is expected.
        if (c.confirm == 1)
            m_view.Script({c.answer});
        CScanAlbumOptionsDlg dialog(nullptr, m_folder, m_settings);
        dialog.SetDriveKinds(disc());
        dialog.InitDialog();
        (void)dialog.OnCommand(IDOK);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.confirm << c.copy << c.answer;
        EXPECT_EQ(dialog.CopyFirst(), c.copyFirst) << c.confirm << c.copy << c.answer;
    }
}

// Makes the same edits in two dialogs, rejecting the first and confirming the second, so that the
// difference in what is stored comes from OK alone.
TEST_F(ScanOptionsDlgTest, FurtherOptionsAreSavedOnOkAndCancelChangesNothing)
{
    ASSERT_TRUE(DB_ReplaceIgnoredFolders({"/opt/graphics/"}));
    m_settings.SetDWORD("ImageSelectMinSize", 2, false);
    m_settings.SetDWORD("DoScanVideo", 0, false);

    // Initialises the dialog itself, so the second dialog below needs no call of its own, then
    // changes one setting of each kind and the list.
    const auto edit = [](CScanAlbumExtOptionsDlg& dialog) {
        dialog.InitDialog();
        qobject_cast<QComboBox*>(GetDlgItem(dialog, IDC_SCAN_MIN_SIZE))->setCurrentIndex(3);
        qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_SCAN_AUDIO))->setChecked(false);
        // The dialog is shown before the clicks, since they are aimed at a button's rectangle
        // inside the bar.
        dialog.show();
        auto* const bar = static_cast<CListSelectHeader*>(GetDlgItem(dialog, IDC_SCAN_IGNORED_BAR));
        auto* const list = static_cast<CMyListBoxEx*>(GetDlgItem(dialog, IDC_SCAN_IGNORED));
        // "New" above the list, a folder typed without '/', Enter; then a
        // second new line left empty, which goes when its edit ends.
        for (const QString& typed : {QStringLiteral("/usr/share/icons"), QString()}) {
            const QPointF at = bar->GetButtonRect(CListSelectHeader::New).center();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                // The held button is listed for the press but not for the release, as Qt reports a
                // real click.
                QMouseEvent click(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(bar, &click);
            }
            // The edit is fetched after the click, because it is "New" that opens it on the fresh
            // line.
            list->GetEdit()->setText(typed);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent delivers at once, so the edit has ended before the next round clicks "New"
            // again.
            QApplication::sendEvent(list->GetEdit(), &enter);
        }
    };
    {
        CScanAlbumExtOptionsDlg dialog(nullptr, m_settings);
        dialog.InitDialog();
        EXPECT_EQ(dialog.GetBannerText().toStdString(), "Album Scanning Options");
        EXPECT_EQ(qobject_cast<QComboBox*>(GetDlgItem(dialog, IDC_SCAN_MIN_SIZE))->currentIndex(), 2);
        EXPECT_TRUE(Checked(dialog, IDC_SCAN_PICTURES));
        EXPECT_FALSE(Checked(dialog, IDC_SCAN_VIDEO));
        auto* list = qobject_cast<QListWidget*>(GetDlgItem(dialog, IDC_SCAN_IGNORED));
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text().toStdString(), "/opt/graphics/");
        edit(dialog);
        dialog.reject();
    }
    // The new folder and both changed controls lived only in the rejected dialog; the settings and
    // the table still hold what was there before.
    EXPECT_EQ(Dword("ImageSelectMinSize"), 2U);
    EXPECT_EQ(Dword("DoScanAudio"), 1U);
    EXPECT_EQ(DB_GetIgnoredFolderPaths(), std::vector<std::string>{"/opt/graphics/"});

    CScanAlbumExtOptionsDlg dialog(nullptr, m_settings);
    edit(dialog);
    (void)dialog.OnCommand(IDOK);
    ASSERT_EQ(Ended(dialog), IDOK);
    EXPECT_EQ(Dword("ImageSelectMinSize"), 3U);
    EXPECT_EQ(Dword("DoScanAudio"), 0U);
    EXPECT_EQ(Dword("DoScanVideo"), 0U);
    // The edits above don't touch this setting. It was registered as 0, and OK alone stores 1.
    EXPECT_EQ(Dword("AlbumScanNaming"), 1U);
    std::vector<std::string> ignored = DB_GetIgnoredFolderPaths();
    // Sorted because the check is about which folders are stored, not the order in which they are
    // read.
    std::sort(ignored.begin(), ignored.end());
    // "/usr/share/icons" was typed without its closing slash and is stored with one. The line left
    // empty adds nothing, so there are two folders and not three.
    EXPECT_EQ(ignored, (std::vector<std::string>{"/opt/graphics/", "/usr/share/icons/"}));
}

} // namespace
