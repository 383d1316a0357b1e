/*
 * The tests drive the profile dialog without a modal loop: they fill a contact, run InitDialog
 * directly and read the controls back by id. A contact lives in two places, as a database row and
 * as a record in the live collection that the global ContactCollection points to, and several
 * tests let the two differ on purpose to tell which one the dialog reads or writes. Changes made
 * to a live record reach an open dialog through NotifyContactChanged and the event loop, so the
 * tests pump events before they check the refilled controls.
 */
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "netcore/requests/ContactHelpers.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ChangeRecorder.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/people/StoredThumbnail.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GroupFrame.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/windows/ProfileDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

using namespace tulk::test;

namespace profile_dlg_test {

constexpr const char* kAnn = "0A000000000000000000000000000002";
constexpr const char* kBen = "0A000000000000000000000000000003";

// The fixture owns the live collection; the global ContactCollection borrows it from SetUp to
// TearDown.
class ProfileDlgTest : public DispatchFixture {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed, so this comes
        // ahead of everything else.
        TestApp();
        DispatchFixture::SetUp();
        ContactCollection = m_contacts.get();
    }
    void TearDown() override
    {
        // The collection dies with the fixture object, after TearDown, so the borrowed pointer is
        // dropped first and cannot dangle.
        ContactCollection = nullptr;
        DispatchFixture::TearDown();
    }

    // Stores the contact as a row and then hands the same record to the live collection. The
    // returned pointer is borrowed from the collection; values set through it later change the
    // live record and leave the row as it was.
    CT_ContactBaseInfo* AddContact(const std::string& guid, const std::string& username, const std::string& alias)
    {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->Username.SetValue(username);
        record->Alias.SetValue(alias);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(DB_AddContactInfoNow(record.get()));
        // Taken before the move below, which leaves the unique_ptr empty.
        CT_ContactBaseInfo* const kept = record.get();
        EXPECT_GE(AddRecordObject<CLiveContactObject>(*m_contacts, std::move(record)), 0);
        return kept;
    }

    // A missing control or one that is no QLabel yields "(no item)", so a wrong id fails as a
    // readable comparison and not as a null access.
    static std::string Text(CProfileDlg& dialog, int id)
    {
        const auto* label = qobject_cast<QLabel*>(GetDlgItem(dialog, id));
        return label ? label->text().toStdString() : "(no item)";
    }

    // The names are passed empty, so what the labels show comes from the contact's record.
    std::unique_ptr<CProfileDlg> Open(const std::string& guid)
    {
        auto dialog = std::make_unique<CProfileDlg>(nullptr);
        dialog->SetContact(guid, "", "");
        dialog->InitDialog();
        return dialog;
    }

    CLiveImageCache m_imageCache;
    // Declared after the cache it refers to, so it is destroyed first and the cache is never
    // current once it is gone.
    CurrentInstance<IThumbnailImageCache>::Scope m_imageCacheCurrent{m_imageCache};
    std::unique_ptr<CSelfManagedCollection> m_contacts{CSelfManagedCollection::Create()};
};

// The two labels show a name once, and say so when there is none.
TEST_F(ProfileDlgTest, TheNamesShowOnce)
{
    struct Case {
        const char* alias;
        const char* user;
        const char* first;
        const char* second;
    };
    // The second label is filled when both names exist and differ. The comparison minds case:
    // "Ann" and "ann" fill both labels, "Ann" and "Ann" just the first.
    const std::vector<Case> cases{{"Ann", "ann", "Ann", "ann"},
                                  {"Ann", "Ann", "Ann", ""},
                                  {"", "ann", "ann", ""},
                                  {"Ann", "", "Ann", ""},
                                  {"", "", "Name not currently available", ""}};
    for (const Case& c : cases) {
        AddContact(kAnn, c.user, c.alias);
        const auto dialog = Open(kAnn);
        EXPECT_EQ(Text(*dialog, CProfileDlg::kAliasLabelId), c.first) << c.alias << "/" << c.user;
        EXPECT_EQ(Text(*dialog, CProfileDlg::kUserLabelId), c.second) << c.alias << "/" << c.user;
        // The next case reuses the same GUID, so both the row and the live record have to go
        // before it.
        ASSERT_TRUE(DB_DeleteContact(kAnn));
        ClearCollection(m_contacts.get(), true);
    }
}

TEST_F(ProfileDlgTest, TheFieldsReadAsTheProfileStoredThem)
{
    CT_ContactBaseInfo* const ann = AddContact(kAnn, "ann", "Ann");
    // Set on the live record after the row was written, so the texts below can come from the live
    // record alone.
    ann->Birthday.SetValue("19990704 00:00:00");
    ann->GenderFlag.SetValue("F");
    ann->City.SetValue("Leeds");
    ann->FullName.SetValue("Ann Lee");
    ann->LocalAlias.SetValue("Annie");
    const auto dialog = Open(kAnn);
    EXPECT_EQ(Text(*dialog, CProfileDlg::kBirthdayId), "July 04  1999");
    EXPECT_EQ(Text(*dialog, CProfileDlg::kGenderId), "Female");
    EXPECT_EQ(Text(*dialog, CProfileDlg::kCityId), "Leeds");
    EXPECT_EQ(Text(*dialog, CProfileDlg::kFullNameId), "Ann Lee");
    // The local alias is an edit field, for which Text() would answer "(no item)".
    EXPECT_EQ(qobject_cast<QLineEdit*>(GetDlgItem(*dialog, CProfileDlg::kLocalAliasId))->text().toStdString(), "Annie");
    EXPECT_FALSE(dialog->ShowsAvatar());

    // The answers arrive as a change of the contact; another's changes it ignores.
    ann->Birthday.SetValue("19991304 00:00:00");
    // Month 13 makes the new birthday no valid date, and a lower-case "f" is not taken for "F".
    // Any refill from here on would therefore change both labels.
    ann->GenderFlag.SetValue("f");
    NotifyContactChanged(kBen);
    AddContact(kBen, "ben", "Ben");
    NotifyContactChanged(kBen);
    // Gives a wrongly queued refill the chance to run; without it the old text would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(*dialog, CProfileDlg::kBirthdayId), "July 04  1999");
    NotifyContactChanged(kAnn);
    EXPECT_TRUE(PumpUntil([&] { return Text(*dialog, CProfileDlg::kBirthdayId) == "No date set"; }));
    EXPECT_EQ(Text(*dialog, CProfileDlg::kGenderId), "Not Specified");

    // An empty birthday reads differently from an unusable one: "(Not available)" against "No date
    // set".
    ann->Birthday.SetValue("");
    const auto bare = Open(kAnn);
    EXPECT_EQ(Text(*bare, CProfileDlg::kBirthdayId), "(Not available)");
    const auto nobody = Open("");
    EXPECT_EQ(Text(*nobody, CProfileDlg::kAliasLabelId), "Profile Not Yet Available");
    EXPECT_EQ(Text(*nobody, CProfileDlg::kGenderId), "(Not available)");
}

TEST_F(ProfileDlgTest, TheAvatarIsShownFromItsStoredPicture)
{
    GetUiTheme().Init(); // the program's colours, for the grab below
    // The stored thumbnail and the contact's avatar share this GUID, which is how the dialog finds
    // the picture.
    ASSERT_TRUE(StoreThumbnail("0F000000000000000000000000000001"));
    CT_ContactBaseInfo* const ann = AddContact(kAnn, "ann", "Ann");
    ann->AvatarFileGUID.SetValue("0F000000000000000000000000000001");
    ann->Birthday.SetValue("19990704 00:00:00");
    ann->City.SetValue("Leeds");
    // The picture is decoded on the picture dispatcher's thread.
    ImageDispatch images;
    const CurrentInstance<ImageDispatch>::Scope imagesCurrent(images);
    // The dispatcher has to run before the dialog opens, since the wait below depends on its
    // decoding.
    ASSERT_TRUE(images.Start());
    const auto dialog = Open(kAnn);
    EXPECT_TRUE(PumpUntil([&] { return dialog->ShowsAvatar(); }));
    DispatchStop(&images);
    // The profile with its avatar as the member sees it, kept in the build folder.
    dialog->show();
    QCoreApplication::processEvents();
    // The avatar lies in the round picture of the controls, drawn in the
    // middle of it; the names, the picture and the alias have their frames.
    auto* picture = dynamic_cast<CRoundPicture*>(GetDlgItem(*dialog, CProfileDlg::kPictureId));
    ASSERT_NE(picture, nullptr);
    const QImage drawn = picture->grab().toImage();
    // Lightness 0 is pure black, whatever the hue.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).lightness(), 0);
    // Its corner, outside the rounding, is the dialog's own background.
    EXPECT_EQ(drawn.pixelColor(0, 0), dialog->palette().color(QPalette::Window));
    for (const int frame : {CProfileDlg::kNamesFrameId, CProfileDlg::kPictureFrameId, CProfileDlg::kLocalAliasFrameId})
        EXPECT_NE(dynamic_cast<CGroupFrame*>(GetDlgItem(*dialog, frame)), nullptr) << frame;
    EXPECT_EQ(qobject_cast<QLabel*>(GetDlgItem(*dialog, CProfileDlg::kLocalAliasFrameId))->text(),
              QStringLiteral("Local alias"));
    EXPECT_TRUE(dialog->grab().save(QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/profile-dialog.png")));
}

// OK stores a new alias and tells the lists; an unchanged one writes nothing.
TEST_F(ProfileDlgTest, OkStoresOnlyAChangedAlias)
{
    // "Annie" goes into the live record while the row keeps an empty local alias. A needless write
    // by OK would thus show up as "Annie" in the row.
    AddContact(kAnn, "ann", "Ann")->LocalAlias.SetValue("Annie");
    // Created after the contact was added, so that the adding itself is not among the recorded
    // changes.
    ChangeRecorder changes(*m_contacts);
    auto dialog = Open(kAnn);
    dialog->OnCommand(IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    CT_ContactBaseInfo stored;
    ASSERT_TRUE(DB_GetContactInfo(kAnn, &stored));
    EXPECT_EQ(stored.LocalAlias.GetValue(), "") << "nothing written";
    EXPECT_TRUE(changes.Take().empty());

    dialog = Open(kAnn);
    // setText clears QLineEdit's modified flag, so that flag cannot be what tells OK of the
    // change.
    qobject_cast<QLineEdit*>(GetDlgItem(*dialog, CProfileDlg::kLocalAliasId))->setText(QStringLiteral("Sister"));
    dialog->OnCommand(IDOK);
    EXPECT_FALSE(changes.Take().empty());
    ASSERT_TRUE(DB_GetContactInfo(kAnn, &stored));
    EXPECT_EQ(stored.LocalAlias.GetValue(), "Sister");
}

// A member met in a search is not a contact yet: the dialog records his
// names, so that it shows them and the profile that the server sends lands
// on a record and reaches the open dialog. A known contact takes the names.
TEST_F(ProfileDlgTest, AMemberFoundInASearchShowsHisNamesAndProfile)
{
    CProfileDlg dialog(nullptr);
    dialog.SetContact(kBen, "ben", "Ben");
    dialog.InitDialog();
    EXPECT_EQ(Text(dialog, CProfileDlg::kAliasLabelId), "Ben");
    EXPECT_EQ(Text(dialog, CProfileDlg::kUserLabelId), "ben");
    CT_ContactBaseInfo stored;
    ASSERT_TRUE(DB_GetContactInfo(kBen, &stored));
    EXPECT_EQ(stored.Username.GetValue(), "ben");
    EXPECT_FALSE(IsConfirmedContactGuid(kBen, true)) << "no relation comes with the names";

    CLiveObjectPtr<CLiveObject> ben;
    ben.Attach(FindContactObject(kBen));
    // The contact was never added by the test: finding it here shows that the dialog made a live
    // record besides the row.
    ASSERT_NE(ContactRecord(ben.get()), nullptr);
    ContactRecord(ben.get())->City.SetValue("Oslo");
    NotifyContactChanged(kBen);
    EXPECT_TRUE(PumpUntil([&] { return Text(dialog, CProfileDlg::kCityId) == "Oslo"; }));

    AddContact(kAnn, "ann", "Ann");
    CProfileDlg renamed(nullptr);
    renamed.SetContact(kAnn, "ann", "Annie");
    renamed.InitDialog();
    EXPECT_EQ(Text(renamed, CProfileDlg::kAliasLabelId), "Annie");
    ASSERT_TRUE(DB_GetContactInfo(kAnn, &stored));
    // The alias given to SetContact replaces the stored "Ann" in the row too, not just on the
    // label.
    EXPECT_EQ(stored.Alias.GetValue(), "Annie");
}

// The profile's answer refills the open dialog; the alias that the member
// has begun to type meanwhile stays, an untouched one follows the record.
TEST_F(ProfileDlgTest, ARefillKeepsTheAliasBeingTyped)
{
    CT_ContactBaseInfo* const ann = AddContact(kAnn, "ann", "Ann");
    ann->LocalAlias.SetValue("Annie");
    const auto dialog = Open(kAnn);
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(*dialog, CProfileDlg::kLocalAliasId));
    ASSERT_NE(edit, nullptr);

    ann->LocalAlias.SetValue("Anne");
    NotifyContactChanged(kAnn);
    ASSERT_TRUE(PumpUntil([&] { return edit->text() == QStringLiteral("Anne"); })) << "untouched, it follows";

    edit->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    // Sent straight to the edit, so the dialog need not be shown or active. The text set last left
    // the cursor at its end, which turns "Anne" into "Annes".
    QApplication::sendEvent(edit, &typed);
    ASSERT_EQ(edit->text(), QStringLiteral("Annes"));
    ann->City.SetValue("York");
    NotifyContactChanged(kAnn);
    // The city serves as a marker that the refill has run. The record still says "Anne", so a
    // refill that overwrote the edit would be caught by the next check.
    ASSERT_TRUE(PumpUntil([&] { return Text(*dialog, CProfileDlg::kCityId) == "York"; }));
    EXPECT_EQ(edit->text(), QStringLiteral("Annes"));
}

} // namespace profile_dlg_test
