/*
 * Tests the dialog that edits the list of watched folders and makes an album for each folder name.
 * The helpers work it as a user would: a click on the bar opens a new line, text goes into the
 * in-place edit, and Enter ends it. Nothing is stored until OK, which rewrites the folder list,
 * saves the access flags as session options and creates the albums that are lacking. The tests
 * then read the database and the options, and open a second dialog to see the stored state come
 * back.
 */
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderCmds.h"
#include "app/services/windows/MyListBoxEx.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/WatchedDlg20.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/InPlaceEdit.h"
#include "ui/controls/ListSelectHeader.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace tulk::test;

namespace {

// The dialog stores its access flags where the watched folders' albums read
// them: the session's options.
class WatchedDlg20Test : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        AlbumDialogFixture::SetUp();
        // The options must be registered before a dialog is opened on them. Private starts at 1
        // and the other two at 0, so a test that ticks only Adult expects albums that are both
        // private and adult.
        m_identity.options.RegisterDWORD("AlbumScanPrivate", "Application", 1, true);
        m_identity.options.RegisterDWORD("AlbumScanOffline", "Application", 0, true);
        m_identity.options.RegisterDWORD("AlbumScanAdult", "Application", 0, true);
        // Two folders end in the same name, so three folders should yield two albums. The paths
        // are kept with a closing slash, the form in which the dialog stores them.
        for (const char* folder : {"a/Photos", "b/Photos", "c/Trips"}) {
            std::filesystem::create_directories(m_home.path() / folder);
            m_folders.push_back((m_home.path() / folder).string() + "/");
        }
    }

    static QListWidget& List(const CWatchedDlg20& dialog)
    {
        return *qobject_cast<QListWidget*>(GetDlgItem(dialog, IDC_WATCHED_LIST));
    }

    static std::vector<std::string> Lines(const CWatchedDlg20& dialog)
    {
        std::vector<std::string> lines;
        for (int row = 0; row < List(dialog).count(); ++row)
            lines.push_back(List(dialog).item(row)->text().toStdString());
        return lines;
    }

    // A click on one of the buttons of the bar above the list.
    static void ClickBar(const CWatchedDlg20& dialog, int button)
    {
        auto* const bar = static_cast<CListSelectHeader*>(GetDlgItem(dialog, IDC_WATCHED_BAR));
        const QPointF at = bar->GetButtonRect(button).center();
        // The release event reports no button held, since Qt gives the state after the event
        // there. sendEvent delivers both at once, so the click has taken effect when this returns.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &click);
        }
    }

    // "New", the text typed into the new line, Enter.
    static void AddLine(CWatchedDlg20& dialog, const std::string& text)
    {
        dialog.show();
        ClickBar(dialog, CListSelectHeader::New);
        // The edit is fetched only after the click on New, which opens it on the new line.
        auto& list = static_cast<CMyListBoxEx&>(List(dialog));
        list.GetEdit()->setText(QString::fromStdString(text));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list.GetEdit(), &enter);
    }

    // A failed database call reads as an empty list here.
    static std::vector<std::string> Stored()
    {
        return DB_Call(&ReadWatchedFolderPaths).value_or(std::vector<std::string>{});
    }

    // The member's own top-level album of the name, empty when none.
    static std::string TopLevelAlbum(const std::string& name)
    {
        // Searches directly below kRoot only; when no album is found the record keeps its empty
        // GUID.
        CT_AlbumInfo album;
        CGetOwnChildAlbumByNameCmd read(kClient, kMachine, kRoot, name, &album);
        EXPECT_TRUE(RunDbCommandNow(read));
        return album.AlbumGUID.GetValue();
    }

    // Counts by name alone, wherever the album stands, so a duplicate outside the top level would
    // show up too.
    static int AlbumsNamed(const std::string& name)
    {
        const CT_AlbumInfo row;
        return DB_CountDBMatches(&row, &row.AlbumName, name);
    }

    std::uint32_t Option(const char* name)
    {
        // Starts at a value that neither flag state uses, so an option that could not be read is
        // not mistaken for 0 or 1.
        std::uint32_t value = 99;
        (void)m_identity.options.GetDWORD(name, value);
        return value;
    }

    std::vector<std::string> m_folders;
};

TEST_F(WatchedDlg20Test, OkRewritesTheListAndGivesEachFolderNameOneTopLevelAlbum)
{
    CWatchedDlg20 dialog(nullptr, m_identity.options);
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText().toStdString(), "Watched folders");
    EXPECT_EQ(GetDlgItem(dialog, IDCANCEL), nullptr);
    EXPECT_TRUE(Lines(dialog).empty());
    AddLine(dialog, m_folders[0]);
    AddLine(dialog, m_folders[1]);
    AddLine(dialog, m_folders[2].substr(0, m_folders[2].size() - 1)); // typed without '/'
    AddLine(dialog, m_folders[0]);                                      // twice: listed once
    AddLine(dialog, "  ");                                              // left empty
    qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_ALBUM_ADULT))->setChecked(true);
    (void)dialog.OnCommand(IDOK);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.AlbumCreated());

    // Five lines were entered and three are stored: the repeated folder and the blank line are
    // dropped, the missing slash is added, and the order of entry is kept.
    EXPECT_EQ(Stored(), m_folders);
    const CT_WatchedLocalFolderList row;
    EXPECT_EQ(DB_CountDBMatches(&row, &row.WatchedReason, "0001"), 3);
    // The two "Photos" folders share one album; the albums are private and adult.
    EXPECT_EQ(AlbumsNamed("Photos"), 1);
    EXPECT_EQ(AlbumsNamed("Trips"), 1);
    const std::string photos = TopLevelAlbum("Photos");
    ASSERT_FALSE(photos.empty());
    EXPECT_EQ(Kind(photos), "0003");
    EXPECT_EQ(Rating(photos), "9999");
    EXPECT_EQ(Option("AlbumScanAdult"), 1U);
    EXPECT_EQ(Option("AlbumScanPrivate"), 1U);

    // Opened again it shows the stored list; OK again makes no album.
    CWatchedDlg20 again(nullptr, m_identity.options);
    again.InitDialog();
    EXPECT_EQ(Lines(again), m_folders);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(GetDlgItem(again, IDC_ALBUM_ADULT))->isChecked());
    (void)again.OnCommand(IDOK);
    // Both album names exist by now, so OK finds them again and reports nothing created.
    EXPECT_FALSE(again.AlbumCreated());
    EXPECT_EQ(Stored(), m_folders);
    EXPECT_EQ(AlbumsNamed("Photos"), 1);
}

TEST_F(WatchedDlg20Test, EscapeChangesNothingAndAnEmptyListRemovesEveryFolder)
{
    // Stores one folder without the dialog, so that there is something for Escape to leave alone
    // and for Delete to remove.
    ASSERT_EQ(DB_ReplaceWatchedFolders({m_folders[2]}), std::vector<std::string>{m_folders[2]});
    {
        // The block destroys the first dialog before the second one is opened on the same options.
        CWatchedDlg20 dialog(nullptr, m_identity.options);
        dialog.InitDialog();
        AddLine(dialog, m_folders[0]);
        qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_ALBUM_ADULT))->setChecked(true);
        dialog.reject();
    }
    // The added folder, the ticked box and the album for "Photos" must all be gone, as reject()
    // skips everything OK would do.
    EXPECT_EQ(Stored(), std::vector<std::string>{m_folders[2]});
    EXPECT_EQ(Option("AlbumScanAdult"), 0U);
    EXPECT_EQ(AlbumsNamed("Photos"), 0);

    CWatchedDlg20 dialog(nullptr, m_identity.options);
    dialog.InitDialog();
    dialog.show();
    // Delete acts on the current row, so the only line has to be selected first.
    List(dialog).setCurrentRow(0);
    ClickBar(dialog, CListSelectHeader::Delete);
    (void)dialog.OnCommand(IDOK);
    // An empty list is a valid answer to OK: it clears the stored folders instead of being
    // ignored.
    EXPECT_TRUE(Stored().empty());
    EXPECT_FALSE(dialog.AlbumCreated());
}

} // namespace
