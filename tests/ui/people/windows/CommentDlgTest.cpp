/*
 * Drives the comment dialog through its labels, the length limit on OK, the thumbnail, and the
 * file properties behind a double-click on the picture. The first fixture swaps the message runner
 * for one that records texts, so a refused comment can be counted instead of waiting for a user.
 * The second stores a file row and makes its own reader the current modal runner, so the
 * properties dialog is read and cancelled within the double-click itself. Records are handed to
 * the dialog before InitDialog, and the controls are read after it.
 */
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/Tables.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/windows/ModalRunner.h"
#include "tests/support/DispatchFixture.h"
#include "tests/support/windows/QtTestApp.h"
#include "tests/support/windows/RecordingThumbSource.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/controls/DialogBanner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticPic.h"
#include "ui/people/windows/CommentDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CommentDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)TestApp();
        // The runner captures this, so the one it replaces is kept and TearDown puts it back
        // before the fixture goes.
        m_previous = SetMessageDlgRunner([this](CMessageDlg& message) {
            messages.push_back(message.MessageText().toStdString());
        });
    }
    void TearDown() override { (void)SetMessageDlgRunner(m_previous); }

    static std::string Text(const CCommentDlg& dialog, int id)
    {
        return static_cast<QLabel*>(GetDlgItem(dialog, id))->text().toStdString();
    }
    static void Type(const CCommentDlg& dialog, const QString& text)
    {
        static_cast<QPlainTextEdit*>(GetDlgItem(dialog, CCommentDlg::kComment))->setPlainText(text);
    }

    std::vector<std::string> messages;

private:
    MessageDlgRunner m_previous;
};

TEST_F(CommentDlgTest, ShowsTheFileWithoutItsExtensionAndTheOwnersUsernameWithoutAlias)
{
    CT_FileInfo file;
    file.Name.SetValue("Beach.jpg");
    file.Description.SetValue("the bay at noon");
    CT_ContactBaseInfo owner;
    owner.Username.SetValue("bob");
    CCommentDlg dialog;
    dialog.SetFileRecord(&file);
    dialog.SetOwnerRecord(&owner);
    dialog.InitDialog();
    EXPECT_EQ(Text(dialog, CCommentDlg::kFileName), "Beach");
    EXPECT_EQ(Text(dialog, CCommentDlg::kDescription), "the bay at noon");
    EXPECT_EQ(Text(dialog, CCommentDlg::kOwner), "bob");
    ASSERT_NE(dialog.GetBanner(), nullptr);
    EXPECT_FALSE(dialog.GetBanner()->Bitmap().isNull()) << "the banner's picture";

    // With no records set, the labels must come out empty rather than keep the template's texts.
    CCommentDlg bare;
    bare.InitDialog();
    EXPECT_EQ(Text(bare, CCommentDlg::kFileName), "") << "the placeholders never show";
    EXPECT_EQ(Text(bare, CCommentDlg::kOwner), "");
}

// The sending side takes at most 4998 characters, counted as characters:
// a 6000-character comment is refused and the dialog stays open.
TEST_F(CommentDlgTest, OkTakesAtMost4998CharactersAndRefusesLongerComments)
{
    CCommentDlg dialog;
    dialog.InitDialog();
    dialog.show();
    // U+00E9 is one QChar but two bytes in UTF-8, so this text is 6000 characters and 12000 bytes.
    Type(dialog, QString(6000, QChar(0x00E9)));
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.GetComment().empty());

    // Exactly at the limit: 4998 characters make 9996 bytes, so a limit counted in bytes would
    // wrongly refuse this text.
    const QString longest(CCommentDlg::kMaxCommentChars, QChar(0x00E9));
    Type(dialog, longest);
    (void)dialog.OnCommand(IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(QString::fromStdString(dialog.GetComment()), longest);
    EXPECT_EQ(dialog.GetComment().size(), 2u * CCommentDlg::kMaxCommentChars) << "two bytes a character";
}

TEST_F(CommentDlgTest, ShowsTheFilesThumbnailWhenTheProgramHasPreviews)
{
    tulk::test::RecordingThumbSource source;
    // Declared before the dialog, so the source stays current until the dialog is destroyed.
    const CurrentInstance<IThumbPreviewSource>::Scope current(source);
    CT_FileInfo file;
    file.FileGUID.SetValue(std::string(32, 'F'));
    CCommentDlg dialog;
    dialog.SetFileRecord(&file);
    dialog.InitDialog();
    const auto* const picture = dynamic_cast<CRoundPicture*>(GetDlgItem(dialog, CCommentDlg::kPicture));
    ASSERT_NE(picture, nullptr);
    // The key read back from the picture shows that the thumbnail was asked for by the record's
    // FileGUID.
    EXPECT_EQ(tulk::test::RecordingThumbSource::KeyOf(picture->GetPicture()), std::string(32, 'F'));
}

// Stands in for the user at the file properties: keeps what they showed.
class PropertiesReader : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        // Any other dialog is cancelled unread, so it leaves no entry in shown and the
        // expectations notice it.
        if (dynamic_cast<CFilePropDlg*>(&dialog) == nullptr)
            return IDCANCEL;
        dialog.InitDialog();
        const QWidget* const description = GetDlgItem(dialog, IDC_FILE_DESCRIPTION);
        shown.push_back(qobject_cast<const QLineEdit*>(description)->text().toStdString());
        editable.push_back(description->isEnabled());
        return IDCANCEL;
    }
    std::vector<std::string> shown;
    std::vector<bool> editable;
};

// A contact's file in the profile's database; the comment window is given
// its record as the contact described it.
class CommentDlgPropertiesTest : public tulk::test::DispatchFixture {
protected:
    void SetUp() override
    {
        (void)TestApp();
        DispatchFixture::SetUp();
        // This description differs from the one DoubleClickPicture hands over, so the text shown
        // tells which of the two records the properties were filled from.
        CT_FileInfo stored;
        stored.FileGUID.SetValue(kFile);
        stored.Name.SetValue("Beach.jpg");
        stored.ContentTypeFlag.SetValue("0001");
        stored.Description.SetValue("as stored");
        ASSERT_EQ(DB_AddRecord(&stored), 1);
    }
    // Opens the window on the file and double-clicks its picture.
    void DoubleClickPicture(const std::string& fileGuid)
    {
        CT_FileInfo given;
        given.FileGUID.SetValue(fileGuid);
        given.Name.SetValue("Beach.jpg");
        given.Description.SetValue("the bay at noon");
        CCommentDlg dialog;
        dialog.SetFileRecord(&given);
        dialog.InitDialog();
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers synchronously, so the reader has already run when this returns and
        // the dialog and event can live on the stack.
        QApplication::sendEvent(GetDlgItem(dialog, CCommentDlg::kPicture), &click);
    }

    const std::string kFile = std::string(32, 'F');
    PropertiesReader m_reader;
    // Declared after m_reader, so it is destroyed first and the current runner never refers to a
    // dead reader.
    CurrentInstance<IModalRunner>::Scope m_readerCurrent {m_reader};
};

TEST_F(CommentDlgPropertiesTest, DoubleClickingThePictureShowsTheGivenFileReadOnlyOnlyWhenTheDatabaseKnowsIt)
{
    // No preview source is current yet, so the picture is empty and the double-click must do
    // nothing, even though the row exists.
    DoubleClickPicture(kFile);
    EXPECT_TRUE(m_reader.shown.empty()) << "no picture shown, nothing to click";

    tulk::test::RecordingThumbSource previews;
    const CurrentInstance<IThumbPreviewSource>::Scope current(previews);
    DoubleClickPicture(kFile);
    EXPECT_EQ(m_reader.shown, std::vector<std::string>{"the bay at noon"}) << "the window's own record";
    EXPECT_EQ(m_reader.editable, std::vector<bool>{false});
    // No row has this GUID, so the count stays at the one entry from the call before.
    DoubleClickPicture(std::string(32, 'E'));
    EXPECT_EQ(m_reader.shown.size(), 1u) << "a file the database does not hold opens nothing";
}

} // namespace

