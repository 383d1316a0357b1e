/*
 * The tests press the quick share dialog's buttons through OnCommand, while scripted pickers, an
 * album chooser and the fixture's view answer in the member's place. Picks become rows in the
 * recipient list, and "Share!" passes the chosen album on to the fixture's uploader. The capacity
 * query runs on a worker that may outlive the dialog and writes into the fixture's settings, so
 * the tests that follow it count the references held by the query and wait until the worker has
 * let go.
 */
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/StringIds.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/RecordingThumbSource.h"
#include "tests/ui/people/QuickShareFixture.h"
#include "ui/albums/windows/SelectAlbumDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GroupFrame.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/StaticPic.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/QuickShareDlg.h"
#include "ui/people/windows/QuickSharePickers.h"

#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// The member at the pickers: each hands over what the test set.
class ScriptedPickers : public IQuickSharePickers {
public:
    // Returns a copy, so the same addresses are handed over at each press until the test sets
    // others.
    std::vector<ShareRecipient> PickEmailRecipients(QWidget*) override { return addresses; }
    std::vector<ShareRecipient> PickContacts(QWidget*) override { return contacts; }
    bool ShowProfileOptions(QWidget*) override { return false; }

    std::vector<ShareRecipient> addresses, contacts;
};

// The album chooser: picks the album set, or cancels.
class AlbumChooser : public IModalRunner {
public:
    // Cancels any dialog that is not the album chooser, and the chooser too while no album is set.
    // Only accepted runs are counted, so a cancelled one leaves runs unchanged.
    int RunModal(CVadroDlg& dialog) override
    {
        auto* const chooser = dynamic_cast<CSelectAlbumDlg*>(&dialog);
        if (chooser == nullptr || album.empty())
            return IDCANCEL;
        ++runs;
        chooser->SetSelectedAlbumGuid(album);
        return IDOK;
    }
    std::string album;
    int runs = 0;
};

// A server that answers the capacity query only when the test lets it.
struct SlowServer {
    // Blocks the calling worker until the test fulfils the promise; 75 is the value that the test
    // later looks for in the settings.
    std::optional<UploadCapacity> Answer()
    {
        released.wait();
        UploadCapacity capacity;
        capacity.allowedMediaPerAlbum = 75;
        return capacity;
    }
    std::promise<void> release;
    // Initialised from the promise above, so the order of the two members matters.
    std::shared_future<void> released = release.get_future().share();
};

// Opens dialogs wired to the scripted pickers and makes the chooser the current modal runner for
// the length of a test.
class QuickShareDlgTest : public QuickShareFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        QuickShareFixture::SetUp();
        m_settings.SetDWORD("UploadProfileCheck", 0, false);
    }

    // Opens a dialog with nothing preselected. A test that wants a recipient or an album set
    // beforehand builds the dialog itself, because those calls come before InitDialog. The
    // settings are passed by pointer and have to outlive the query's worker.
    std::unique_ptr<CQuickShareDlg> Open(CQuickShareCapacity::Query query)
    {
        auto dialog = std::make_unique<CQuickShareDlg>(nullptr, m_pickers, m_uploader, &m_settings, std::move(query));
        dialog->InitDialog();
        return dialog;
    }

    // Needs a dialog whose InitDialog has run, as the list is looked up among its controls.
    static CVadroListCtrl& List(CQuickShareDlg& dialog)
    {
        return *dynamic_cast<CVadroListCtrl*>(GetDlgItem(dialog, CQuickShareDlg::IDC_RECIPIENTS));
    }

    ScriptedPickers m_pickers;
    AlbumChooser m_chooser;
    // Follows m_chooser, so the scope ends before the chooser it refers to.
    CurrentInstance<IModalRunner>::Scope m_chooserScope{m_chooser};
};

TEST_F(QuickShareDlgTest, TheMemberPicksRecipientsAndAnAlbumAndShares)
{
    auto worker = std::make_shared<int>(0); // one more for each query copy alive
    const auto answered = [worker] {
        UploadCapacity capacity;
        capacity.allowedMediaPerAlbum = 5;
        return std::optional<UploadCapacity>(capacity);
    };
    std::unique_ptr<CQuickShareDlg> dialog = Open(answered);
    // With an empty list there is no selected row to remove.
    EXPECT_FALSE(GetDlgItem(*dialog, CQuickShareDlg::IDC_REMOVE)->isEnabled());

    // "Share!" with no row: 6347, and the dialog stays open.
    dialog->OnCommand(CQuickShareDlg::IDC_SHARE);
    EXPECT_EQ(Shown(), std::vector<unsigned>{IDS_SHARE_NO_RECIPIENTS});
    EXPECT_EQ(dialog->result(), 0);

    // Two addresses and a contact; the second pick repeats one address.
    m_pickers.addresses = {kDora, {ShareRecipientKind::Email, "", "ed@example.org", "Ed"}};
    m_pickers.contacts = {{ShareRecipientKind::Contact, kContact1, "", "Ann"}};
    dialog->OnCommand(CQuickShareDlg::IDC_ADD_EMAIL);
    dialog->OnCommand(CQuickShareDlg::IDC_ADD_CONTACTS);
    // The address differs from Dora's in case alone and still counts as the same recipient.
    m_pickers.addresses = {{ShareRecipientKind::Email, "", "DORA@example.org", "Dora"}};
    dialog->OnCommand(CQuickShareDlg::IDC_ADD_EMAIL);
    // The list belongs to this dialog; the reference must not be used after the dialog is replaced
    // further down.
    CVadroListCtrl& list = List(*dialog);
    // Two addresses, one contact and nothing for the repeated address make three rows.
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(2).toStdString(), "dora@example.org");
    EXPECT_EQ(list.topLevelItem(2)->text(1).toStdString(), "Ann");
    // A contact is listed by name and has no address to show in the last column.
    EXPECT_TRUE(list.topLevelItem(2)->text(2).isEmpty());
    // The contact was added last and is selected: Remove takes it away.
    EXPECT_TRUE(GetDlgItem(*dialog, CQuickShareDlg::IDC_REMOVE)->isEnabled());
    dialog->OnCommand(CQuickShareDlg::IDC_REMOVE);
    ASSERT_EQ(list.topLevelItemCount(), 2);

    // No album yet: "Share!" opens the chooser at once and goes on with the
    // public album chosen there.
    qobject_cast<QPlainTextEdit*>(GetDlgItem(*dialog, CQuickShareDlg::IDC_MESSAGE))->setPlainText(QStringLiteral("Hi"));
    qobject_cast<QCheckBox*>(GetDlgItem(*dialog, CQuickShareDlg::IDC_REMEMBER))->setChecked(true);
    m_chooser.album = kPublicTop;
    // Drops the earlier "no recipients" message, so the check below sees the messages of this
    // share alone.
    m_view.shown.clear();
    // One answer, for the question whether to share a public album.
    m_view.Script({kPromptYes});
    dialog->OnCommand(CQuickShareDlg::IDC_SHARE);
    EXPECT_EQ(m_chooser.runs, 1);
    EXPECT_EQ(qobject_cast<QLabel*>(GetDlgItem(*dialog, CQuickShareDlg::IDC_ALBUM_PATH))->text().toStdString(),
              "album A");
    // The order counts: the member confirms the public album before the sending is announced.
    EXPECT_EQ(Shown(), (std::vector<unsigned>{IDS_SHARE_PUBLIC_CONFIRM, IDS_SHARE_INVITE_SENDING}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_uploader.albums, std::vector<std::string>{kPublicTop});
    EXPECT_EQ(KeptMessage(), (std::vector<std::string>{"3", "486900"}));

    // The next dialog opens with the remembered message.
    dialog = Open(answered);
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(GetDlgItem(*dialog, CQuickShareDlg::IDC_MESSAGE))->toPlainText().toStdString(),
              "Hi");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(GetDlgItem(*dialog, CQuickShareDlg::IDC_REMEMBER))->isChecked());
    // The workers write the options: they end before the options go.
    dialog.reset();
    // Two references remain when both workers are done: the test's own and the one captured in
    // answered. Each dialog's query held a further copy.
    EXPECT_TRUE(WaitFor([&worker] { return worker.use_count() == 2; }));
}

// The query captures shared pointers and nothing of the dialog, so it can finish after the dialog
// is deleted.
TEST_F(QuickShareDlgTest, ACapacityAnswerAfterTheDialogClosedTouchesOnlyTheOptions)
{
    auto server = std::make_shared<SlowServer>();
    auto worker = std::make_shared<int>(0); // held by the worker's query until it ends
    std::unique_ptr<CQuickShareDlg> dialog =
        Open([server, worker] { return server->Answer(); });
    // The server is still holding its answer here. If Cancel or the destructor waited for the
    // worker, the test would hang, because the promise is fulfilled only afterwards.
    dialog->OnCommand(IDCANCEL);
    dialog.reset();

    server->release.set_value();
    // The lambda was handed over without a named copy, so one reference, the test's own, is left
    // at the end. Reading the settings before that could come ahead of the worker's write.
    ASSERT_TRUE(WaitFor([&worker] { return worker.use_count() == 1; }));
    std::uint32_t allowed = 0;
    ASSERT_NE(m_settings.GetDWORD("AllowedImagesPerAlbum", allowed), 0);
    EXPECT_EQ(allowed, 75U);
    // Cancel stored nothing.
    EXPECT_TRUE(KeptMessage().empty());
}

// Each row shows its kind's icon: a contact online (6128) or not (6127) as
// it was when listed, a group (6120), an e-mail address (14112).
TEST_F(QuickShareDlgTest, EveryRowShowsTheIconOfItsKind)
{
    const std::unique_ptr<CSelfManagedCollection> contacts{CSelfManagedCollection::Create("Contacts")};
    // The dialog looks up a contact's status through this global, so it has to be set before the
    // contacts are picked.
    ContactCollection.store(contacts.get());
    // Status "0001" is the contact expected online (Ann, 6128), "0000" the one expected offline
    // (Bob, 6127).
    for (const auto& [guid, status] : {std::pair{kContact1, "0001"}, {kContact2, "0000"}}) {
        auto record = std::make_unique<CT_ContactBaseInfo>();
        record->UserGUID.SetValue(guid);
        record->StatusFlag.SetValue(status);
        ASSERT_GE(AddRecordObject<CLiveContactObject>(*contacts, std::move(record)), 0);
    }
    std::unique_ptr<CQuickShareDlg> dialog = Open([] { return std::optional<UploadCapacity>(); });
    m_pickers.addresses = {kDora};
    m_pickers.contacts = {{ShareRecipientKind::Contact, kContact1, "", "Ann"},
                          {ShareRecipientKind::Contact, kContact2, "", "Bob"},
                          {ShareRecipientKind::Group, kGroup, "", "Friends"}};
    dialog->OnCommand(CQuickShareDlg::IDC_ADD_EMAIL);
    dialog->OnCommand(CQuickShareDlg::IDC_ADD_CONTACTS);
    // The rows took their icons when they were added, so the checks below need no collection. The
    // global is cleared before the local collection goes out of scope.
    ContactCollection.store(nullptr);

    // QImage's comparison also looks at the format, so both pictures are brought to the same one
    // first.
    const auto picture = [](const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); };
    CVadroListCtrl& list = List(*dialog);
    // Dora leads because the addresses were picked first; the contacts and the group follow.
    const std::pair<const char*, int> rows[] = {{"Dora", 14112}, {"Ann", 6128}, {"Bob", 6127}, {"Friends", 6120}};
    ASSERT_EQ(list.topLevelItemCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const auto& [name, icon] = rows[row];
        SCOPED_TRACE(name);
        const QTreeWidgetItem* const item = list.topLevelItem(row);
        EXPECT_EQ(item->text(1).toStdString(), name);
        const QImage expected = picture(LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(icon)));
        // Two null images would compare equal, so a missing icon resource has to fail here.
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(picture(item->icon(0).pixmap(expected.size())) == expected);
    }
    // The icon column, then the two text columns share what the scroll bar
    // leaves.
    const int half = (list.viewport()->width() - list.verticalScrollBar()->sizeHint().width() - 24) / 2;
    // The icon column takes 22 of the 24 pixels set aside. With a viewport of 424 and a scroll bar
    // of 16, each text column gets (424 - 16 - 24) / 2 = 192; an odd remainder is dropped by the
    // integer division. The scroll bar's width counts even while it is hidden.
    EXPECT_EQ(list.columnWidth(0), 22);
    EXPECT_EQ(list.columnWidth(1), half);
}

// Every row that one pick adds is selected, and only those: Remove then
// takes back the whole pick. The contact and the group listed before the
// dialog opens are both selected as it opens.
TEST_F(QuickShareDlgTest, EveryRowOfAPickIsSelected)
{
    // Collects names from the top row down, so the result tells the order of the rows and not the
    // order of selection.
    const auto selected = [](CVadroListCtrl& list) {
        std::vector<std::string> names;
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            if (list.topLevelItem(row)->isSelected())
                names.push_back(list.topLevelItem(row)->text(1).toStdString());
        return names;
    };
    std::unique_ptr<CQuickShareDlg> dialog = Open([] { return std::optional<UploadCapacity>(); });
    CVadroListCtrl& list = List(*dialog);
    // The group stands between the two contacts on purpose: the rows come out as Ann, Bob,
    // Friends, so the list does not simply keep the order of the pick.
    m_pickers.contacts = {{ShareRecipientKind::Contact, kContact1, "", "Ann"},
                          {ShareRecipientKind::Group, kGroup, "", "Friends"},
                          {ShareRecipientKind::Contact, kContact2, "", "Bob"}};
    dialog->OnCommand(CQuickShareDlg::IDC_ADD_CONTACTS);
    EXPECT_EQ(selected(list), (std::vector<std::string>{"Ann", "Bob", "Friends"}));
    m_pickers.addresses = {kDora, {ShareRecipientKind::Email, "", "ed@example.org", "Ed"}};
    dialog->OnCommand(CQuickShareDlg::IDC_ADD_EMAIL);
    // The new pick replaces the old selection; otherwise Remove would take the contacts along.
    EXPECT_EQ(selected(list), (std::vector<std::string>{"Dora", "Ed"}));
    dialog->OnCommand(CQuickShareDlg::IDC_REMOVE);
    // Five rows less the two addresses just picked.
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(1).toStdString(), "Ann");

    // Built by hand because SetRecipient comes before InitDialog. The assignment deletes the
    // previous dialog and its list, hence the fresh List() call below.
    dialog = std::make_unique<CQuickShareDlg>(nullptr, m_pickers, m_uploader, &m_settings,
                                              [] { return std::optional<UploadCapacity>(); });
    dialog->SetRecipient({ShareRecipientKind::Contact, kContact1, "", "Ann"});
    dialog->SetRecipient({ShareRecipientKind::Group, kGroup, "", "Friends"});
    dialog->InitDialog();
    EXPECT_EQ(selected(List(*dialog)), (std::vector<std::string>{"Ann", "Friends"}));
}

// Each step's controls stand inside a rounded group frame with the step's
// title, drawn in the dialog's frame colour.
TEST_F(QuickShareDlgTest, EachStepIsFramedWithItsTitle)
{
    GetUiTheme().Init(); // the program's colours, as the application sets them up
    RecordingThumbSource source;
    // Made current before the dialog opens, so its preview finds this source.
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    std::unique_ptr<CQuickShareDlg> dialog = Open([] { return std::optional<UploadCapacity>(); });
    const QColor line = dialog->Theme().GetColor(24);
    // Were the two colours equal, the pixel checks below would pass with no frame drawn at all.
    ASSERT_NE(line, dialog->Theme().GetColor(22)) << "a frame line shows on the dialog's background";
    dialog->show();
    QApplication::processEvents();
    const QImage drawn = dialog->grab().toImage();
    using D = CQuickShareDlg;
    // A frame's id, its title and the ids of the controls that belong inside it.
    struct Step {
        int frame;
        const char* title;
        std::vector<int> controls;
    };
    for (const Step& step :
         {Step{D::IDC_STEP_RECIPIENTS, "Step 1: Choose recipients",
               {D::IDC_RECIPIENTS, D::IDC_ADD_EMAIL, D::IDC_ADD_CONTACTS, D::IDC_REMOVE}},
          Step{D::IDC_STEP_ALBUM, "Step 2: Select album", {D::IDC_BROWSE_ALBUM, D::IDC_ALBUM_PATH, D::IDC_PREVIEW}},
          Step{D::IDC_STEP_MESSAGE, "Step 3: Add personal message", {D::IDC_MESSAGE, D::IDC_REMEMBER}}}) {
        SCOPED_TRACE(step.title);
        auto* const frame = dynamic_cast<CGroupFrame*>(GetDlgItem(*dialog, step.frame));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->text().toStdString(), step.title);
        // Below the title's line, round the step's controls.
        const QRect inside = frame->geometry().adjusted(0, 9, 0, 0);
        // The inner area starts 9 pixels below the frame's top: for a top of 100, at 109. Frame
        // and control geometries can be compared directly only while both have the same parent.
        for (const int id : step.controls) {
            QWidget* const control = GetDlgItem(*dialog, id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_TRUE(inside.contains(control->geometry())) << id;
        }
        const QRect edge = frame->geometry();
        // The middles of the bottom and left edges are sampled, clear of the rounded corners and
        // the title. QRect's bottom() is the last row inside: top 20 and height 100 give 119. The
        // frame's position serves as a pixel position in the grab, which holds at a scale of one.
        EXPECT_EQ(drawn.pixelColor(edge.center().x(), edge.bottom()), line);
        EXPECT_EQ(drawn.pixelColor(edge.left(), edge.center().y()), line);
    }
    // The dialog as the member sees it, kept in the build folder.
    EXPECT_TRUE(drawn.save(QString::fromUtf8(BuildPath("BINARY_DIR")) + QStringLiteral("/quick-share-dialog.png")));
}

TEST_F(QuickShareDlgTest, ThePreviewShowsThePreselectedAlbumAndThenTheChosenOne)
{
    RecordingThumbSource source;
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    // Declared after the source and its scope, so the dialog is destroyed while its preview's
    // source is still there.
    CQuickShareDlg dialog(nullptr, m_pickers, m_uploader, &m_settings, [] { return std::optional<UploadCapacity>(); });
    // Set before InitDialog, so the preview has an album from the start.
    dialog.SetAlbum(kPublicTop);
    dialog.InitDialog();
    ASSERT_NE(dialog.Preview(), nullptr);
    EXPECT_EQ(dialog.Preview()->Cells().size(), 8u) << "one row of eight";
    m_chooser.album = kPrivateTop;
    dialog.OnCommand(CQuickShareDlg::IDC_BROWSE_ALBUM);
    // One request for each album, in order: the preselected album is not asked for again when
    // another is chosen.
    EXPECT_EQ(source.albums, (std::vector<std::string>{kPublicTop, kPrivateTop}));
    // The first cell has to hold the new album's picture, so a preview that kept the old cells
    // would fail here.
    EXPECT_EQ(RecordingThumbSource::KeyOf(dialog.Preview()->Cells()[0]->GetPicture()), kPrivateTop + "-1");
}

} // namespace
