/*
 * Checks the file properties dialog for one own file, several own files and files of another
 * member. The tests on own files add rows to the database, open the dialog on their GUIDs, change
 * the description edit, press OK through OnCommand and read the rows back. IsModified reports
 * whether OK stored anything, and the stored descriptions are compared beside it. For another
 * member's single file, a callback supplies the details and nothing may be written.
 */
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/ui/albums/AlbumDialogFixture.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace tulk::test;

namespace {

class FilePropDlgTest : public AlbumDialogFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        AlbumDialogFixture::SetUp();
    }

    // A local file's row in /pictures/ with the type, size and description.
    static std::string AddFile(char key, const std::string& type, std::int64_t size, const std::string& description)
    {
        // The key repeated 32 times is the GUID, and it also goes into the name: 'E' gives "file
        // E.jpg". Files of one test therefore need different keys.
        const std::string guid(32, key);
        std::string pathGuid;
        EXPECT_TRUE(DB_GetPathGuid("/pictures/", pathGuid));
        CT_FileInfo file;
        file.FileGUID.SetValue(guid);
        file.PathGUID.SetValue(pathGuid);
        file.Name.SetValue(std::string("file ") + key + ".jpg");
        file.IsLocalFile.Set(true);
        file.ContentTypeFlag.SetValue(type);
        file.Size.SetValue(size);
        // From here to the duration the values are the same for every file, so that tests can
        // compare the controls with fixed inputs.
        file.Date.SetValue("20240315 10:20:30");
        file.ResX.SetValue(640);
        file.ResY.SetValue(480);
        file.MediaBitrate.SetValue(128000);
        file.MediaDuration.SetValue(61000);
        file.Description.SetValue(description);
        EXPECT_TRUE(DB_AddFileNow(&file, true));
        return guid;
    }

    static std::string Description(const std::string& guid)
    {
        // Reads the row from the database again, so the result is what OK stored and not what the
        // edit shows.
        CT_FileInfo row;
        EXPECT_TRUE(DB_GetFileInfo(guid, &row));
        return row.Description.GetValue();
    }

    static std::string Text(const QWidget& dialog, int id)
    {
        // Some details are labels and others line edits, so the label is tried first. The id must
        // name one of the two in the layout at hand.
        if (const auto* label = qobject_cast<const QLabel*>(GetDlgItem(dialog, id)))
            return label->text().toStdString();
        return qobject_cast<const QLineEdit*>(GetDlgItem(dialog, id))->text().toStdString();
    }

    static void Type(CFilePropDlg& dialog, const std::string& text)
    {
        // setText also works on a disabled edit, which the read-only test relies on. It emits
        // textChanged but not textEdited, unlike real typing.
        qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_FILE_DESCRIPTION))->setText(QString::fromStdString(text));
    }
};

TEST_F(FilePropDlgTest, TheLayoutFollowsRemoteSeveralAndTheFirstFilesType)
{
    // Each case holds remote, several, the first file's type and the expected layout. Several goes
    // before the type: an own 0002 selection gets the multiple layout, not the audio one. Remote
    // counts only together with several, as a single remote 0002 file gets the same audio layout
    // as an own one. A file without a type falls back to the picture layout.
    const std::tuple<bool, bool, std::string, int> cases[] = {
        {true, true, "0003", IDD_FILE_PROPS_REMOTE_MULTIPLE}, {false, true, "0002", IDD_FILE_PROPS_MULTIPLE},
        {false, false, "0003", IDD_FILE_PROPS_VIDEO},         {true, false, "0002", IDD_FILE_PROPS_AUDIO},
        {false, false, "0001", IDD_FILE_PROPS_PICTURE},       {false, false, "", IDD_FILE_PROPS_PICTURE}};
    for (const auto& [remote, multiple, type, layout] : cases)
        EXPECT_EQ(CFilePropDlg::TemplateFor(remote, multiple, type), layout) << remote << multiple << type;

    // Several files of another member: only a note and OK.
    CFilePropDlg dialog(true, true, "0001", nullptr);
    // These GUIDs get no rows and no info source, as this layout has no file details to fill.
    dialog.SetFileList({std::string(32, 'E'), std::string(32, 'F')});
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetBannerText().toStdString(), "File properties");
    EXPECT_NE(GetDlgItem(dialog, IDOK), nullptr);
    // GetDlgItem gives null for an id that the layout does not contain; here even Cancel is
    // absent.
    for (const int id : {IDCANCEL, IDC_FILE_DESCRIPTION, IDC_FILE_OVERWRITE, IDC_FILE_NAME})
        EXPECT_EQ(GetDlgItem(dialog, id), nullptr) << id;
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.IsModified(), 0);
}

TEST_F(FilePropDlgTest, OneOwnFileShowsItsDetailsAndOkStoresTheNewDescription)
{
    const std::string video = AddFile('E', "0003", 2048, "beach");
    CFilePropDlg dialog(false, false, "0003", nullptr);
    dialog.SetFileList({video});
    dialog.InitDialog();
    // Most expected texts come from the shared formatters, so these lines check that each field
    // reaches its control and do not break when a formatter's wording changes. The resolution is
    // spelled out instead.
    EXPECT_EQ(Text(dialog, IDC_FILE_NAME), GetDisplayFileName("/pictures/file E.jpg"));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_FILE_NAME))->isReadOnly());
    EXPECT_EQ(Text(dialog, IDC_FILE_SIZE), FormatFileSize(2048));
    EXPECT_EQ(Text(dialog, IDC_FILE_DATE), FormatDateForDisplay("20240315 10:20:30"));
    EXPECT_EQ(Text(dialog, IDC_FILE_RESOLUTION), "640 by 480");
    EXPECT_EQ(Text(dialog, IDC_FILE_BITRATE), FormatBitrate(128000));
    EXPECT_EQ(Text(dialog, IDC_FILE_DURATION), FormatDuration(61000));
    EXPECT_EQ(Text(dialog, IDC_FILE_DESCRIPTION), "beach");
    EXPECT_TRUE(GetDlgItem(dialog, IDC_FILE_DESCRIPTION)->isEnabled());

    Type(dialog, "Beach at dawn");
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.IsModified(), 1);
    EXPECT_EQ(Description(video), "Beach at dawn");
}

TEST_F(FilePropDlgTest, AFileOfSizeZeroShowsNotAvailableInEveryDetail)
{
    // The row still carries a date, 640 by 480, a bitrate and a duration, so it is the size of 0
    // alone that turns all five details into the not-available text.
    const std::string empty = AddFile('E', "0003", 0, "");
    CFilePropDlg dialog(false, false, "0003", nullptr);
    dialog.SetFileList({empty});
    dialog.InitDialog();
    // If the string could not be loaded, the "?" makes the comparison fail instead of letting an
    // empty control pass.
    const std::string missing = LoadStringResource(IDS_NOT_AVAILABLE).value_or("?");
    for (const int id : {IDC_FILE_SIZE, IDC_FILE_DATE, IDC_FILE_RESOLUTION, IDC_FILE_BITRATE, IDC_FILE_DURATION})
        EXPECT_EQ(Text(dialog, id), missing) << id;
}

TEST_F(FilePropDlgTest, SeveralFilesKeepTheirDescriptionsUnlessOverwrittenAndAGoneFileIsPassedOver)
{
    const std::string first = AddFile('E', "0001", 10, "");
    const std::string described = AddFile('F', "0001", 10, "mine");
    const std::string gone(32, '7'); // no row: deleted while the dialog was open
    const std::string last = AddFile('6', "0001", 10, "");
    // The order matters: the edit takes its text from the first file, and the gone one stands
    // before the last, so a loop that stopped at it would leave the last file unwritten.
    const std::vector<std::string> files{first, described, gone, last};

    // Opens a new dialog on the same four files, types the text unless it is empty, sets the
    // overwrite box, presses OK and returns IsModified. The rows carry over from run to run, so
    // the runs below depend on their order.
    const auto run = [&files](const std::string& text, bool overwrite) {
        CFilePropDlg dialog(false, true, "0001", nullptr);
        dialog.SetFileList(files);
        dialog.InitDialog();
        EXPECT_EQ(GetDlgItem(dialog, IDC_FILE_NAME), nullptr); // no details for several files
        if (!text.empty())
            Type(dialog, text);
        qobject_cast<QCheckBox*>(GetDlgItem(dialog, IDC_FILE_OVERWRITE))->setChecked(overwrite);
        (void)dialog.OnCommand(IDOK);
        return dialog.IsModified();
    };

    // The edit starts with the first file's (empty) text: unchanged writes nothing.
    EXPECT_EQ(run("", true), 0);
    // Overwrite was ticked, yet "mine" survives: without a change in the edit the box has no
    // effect.
    EXPECT_EQ(Description(described), "mine");

    // Without overwrite only empty descriptions are filled, so first and last take the new text
    // and the described file keeps its own.
    EXPECT_EQ(run("holiday", false), 1);
    EXPECT_EQ(Description(first), "holiday");
    EXPECT_EQ(Description(described), "mine");
    EXPECT_EQ(Description(last), "holiday"); // after the gone one

    // No description is empty any more, so only the overwrite box lets all three change. The
    // result is a flag and not a count: it is 1 for three written files just as it was for two.
    EXPECT_EQ(run("trip", true), 1);
    for (const std::string& file : {first, described, last})
        EXPECT_EQ(Description(file), "trip");
}

TEST_F(FilePropDlgTest, AnotherMembersFileComesFromTheSourceAndIsReadOnly)
{
    const std::string theirs(32, 'E');
    // Counts the calls of the source. The callback captures it by reference, so it is declared
    // before the dialog and outlives it.
    int asked = 0;
    CFilePropDlg dialog(true, false, "0001", nullptr);
    dialog.SetFileList({theirs});
    dialog.SetFileInfoSource([&](const std::string& guid, CT_FileInfo& into) {
        ++asked;
        into.FileGUID.SetValue(guid);
        into.Name.SetValue("their.jpg");
        into.Size.SetValue(100);
        into.Description.SetValue("their words");
        return true;
    });
    dialog.InitDialog();
    // Initialising asks the source exactly once for the one file.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Text(dialog, IDC_FILE_NAME), GetDisplayFileName("their.jpg"));
    EXPECT_EQ(Text(dialog, IDC_FILE_DESCRIPTION), "their words");
    EXPECT_FALSE(GetDlgItem(dialog, IDC_FILE_DESCRIPTION)->isEnabled());
    // Disabling stops only the user, so the text does change here, and OK has to leave a changed
    // edit unsaved.
    Type(dialog, "mine now");
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.IsModified(), 0);
    CT_FileInfo row;
    // The lookup also returns true when there is no row, so the absence shows only in the record's
    // empty GUID.
    ASSERT_TRUE(DB_GetFileInfo(theirs, &row));
    EXPECT_TRUE(row.FileGUID.GetValue().empty()); // nothing was written for it
}

} // namespace
