/*
 * Asks for a comment on another member's file, next to the file's thumbnail, name, description and
 * owner. The constructor registers the template and binds OK and Cancel, CreateDlgItem supplies
 * the controls the template leaves open, and OnInitDialog fills them from the two records. The
 * thumbnail comes through callbacks that store it in m_picture and call ShowPicture. Both records
 * are borrowed pointers and must live as long as the dialog, because a double click on the picture
 * reads the file record again.
 */
#include "ui/people/windows/CommentDlg.h"

#include "app/services/windows/StaticThumbPreview.h"
#include "core/runtime/CurrentInstance.h"
#include "core/text/ContactStringIds.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/Tables.h"
#include "imaging/LiveImageObject.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DisplayFileName.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/StaticPic.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr int kFileGroup = 16021;
constexpr int kCommentGroup = 12125;
constexpr int kCommentBanner = 16047;

// Runs in the constructor's base initialiser, so the template is registered before CVadroDlg is
// given its ID. The once flag keeps later dialogs from registering it again.
int CommentTemplate()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({CCommentDlg::kTemplateId, "Comment", 359, 189,
                                {
                                    {kFileGroup, K::Custom, "File", 7, 7, 345, 77, 0},
                                    {CCommentDlg::kPicture, K::Custom, "", 14, 19, 98, 56, 0},
                                    {IDC_STATIC, K::Frame, "", 120, 19, 1, 56, 0},
                                    {IDC_STATIC, K::Static, "Filename:", 126, 19, 46, 8, 0},
                                    {IDC_STATIC, K::Static, "Description:", 126, 32, 46, 8, 0},
                                    {IDC_STATIC, K::Static, "Owner:", 126, 45, 46, 8, 0},
                                    {CCommentDlg::kFileName, K::Static, "name", 178, 19, 167, 8, 0},
                                    {CCommentDlg::kDescription, K::Static, "desc", 178, 32, 167, 8, 0},
                                    {CCommentDlg::kOwner, K::Static, "owner", 178, 45, 167, 8, 0},
                                    {kCommentGroup, K::Custom, "Comment", 7, 86, 345, 76, 0},
                                    {IDC_STATIC, K::Static, "Send this comment to the owner's Inbox:", 14, 97, 331, 8,
                                     0},
                                    {CCommentDlg::kComment, K::Custom, "", 14, 111, 331, 44, 0},
                                    {IDOK, K::OwnerDrawButton, "&OK", 246, 168, 50, 14, 0},
                                    {IDCANCEL, K::OwnerDrawButton, "&Cancel", 302, 168, 50, 14, 0},
                                }});
    });
    return CCommentDlg::kTemplateId;
}

// The cast is unchecked: the ID must belong to one of the template's Static items, whose control
// is a label.
void SetText(const QWidget& dialog, int id, const std::string& text)
{
    static_cast<QLabel*>(GetDlgItem(dialog, id))->setText(QString::fromStdString(text));
}

} // namespace

CCommentDlg::CCommentDlg(QWidget* parent)
    : CVadroDlg(CommentTemplate(), parent, IDS_COMMENT_BANNER, kCommentBanner)
{
    OnCommandId(IDOK, [this] { OnOK(); });
    OnCommandId(IDCANCEL, [this] { reject(); });
}

QWidget* CCommentDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    switch (item.id) {
    case kFileGroup:
    case kCommentGroup:
        return MakeGroupFrame(QString::fromStdString(item.text));
    case kPicture: {
        auto* const picture = new CRoundPicture(Theme());
        // The signal hands over the picture being shown, null when there is none, so a double
        // click on the empty frame opens nothing.
        connect(picture, &CStaticPic::PictureDoubleClicked, this, [this](const QImage* shown) {
            if (shown != nullptr)
                ShowFileProperties();
        });
        return picture;
    }
    case kComment:
        return new QPlainTextEdit;
    default:
        return CVadroDlg::CreateDlgItem(item);
    }
}

bool CCommentDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The template's placeholders are replaced whatever the caller gave.
    SetText(*this, kFileName, m_file ? GetDisplayFileName(m_file->Name.GetValue()) : std::string());
    SetText(*this, kDescription, m_file ? m_file->Description.GetValue() : std::string());
    std::string owner;
    if (m_owner != nullptr) {
        // The alias goes first and the username stands in for an empty one: alias "" with username
        // "bob" shows "bob". Without an owner record the field is emptied.
        owner = m_owner->Alias.GetValue();
        if (owner.empty())
            owner = m_owner->Username.GetValue();
    }
    SetText(*this, kOwner, owner);
    IThumbPreviewSource* const previews = CurrentInstance<IThumbPreviewSource>::Get();
    const std::string fileGuid = m_file != nullptr ? m_file->FileGUID.GetValue() : std::string();
    if (previews != nullptr && !fileGuid.empty()) {
        // Shows the frame without a picture until the callback below has one.
        ShowPicture();
        // The GUID is captured by value because the callback may run after this method has
        // returned, and it is needed once more for the pull.
        previews->Thumbnail(fileGuid, *this, [this, fileGuid](std::optional<QImage> picture) {
            if (picture) {
                m_picture = std::move(picture);
                ShowPicture();
                return;
            }
            // A contact's file never pulled: shown when it comes.
            if (IThumbPreviewSource* const source = CurrentInstance<IThumbPreviewSource>::Get())
                source->PullThumbnail(fileGuid, *this, [this](const QImage& pulled) {
                    m_picture = pulled;
                    ShowPicture();
                });
        });
    }
    return true;
}

void CCommentDlg::ShowPicture()
{
    auto* const picture = static_cast<CRoundPicture*>(GetDlgItem(*this, kPicture));
    picture->SetPicture(m_picture ? &*m_picture : nullptr);
    picture->update();
}

void CCommentDlg::ShowFileProperties()
{
    const std::string fileGuid = m_file != nullptr ? m_file->FileGUID.GetValue() : std::string();
    CT_FileInfo stored;
    // Nothing opens unless the file has a GUID and a row of its own in the database. That row
    // supplies only the content type; the details shown are copied from m_file.
    if (fileGuid.empty() || !DB_GetFileInfo(fileGuid, &stored) || stored.FileGUID.GetValue() != fileGuid)
        return;
    CFilePropDlg properties(true, false, stored.ContentTypeFlag.GetValue(), nullptr);
    properties.SetFileList({fileGuid});
    // Another member's file, shown as this window was given it.
    properties.SetFileInfoSource([this](const std::string&, CT_FileInfo& into) { return m_file->CopyTo(into); });
    (void)RunModal(properties);
}

void CCommentDlg::OnOK()
{
    // The count is in code points, not in QString's UTF-16 units, so an emoji stored as two units
    // counts once. 4998 characters pass; 4999 bring the message and leave the dialog open with its
    // text, and m_comment unchanged.
    const QString text = static_cast<QPlainTextEdit*>(GetDlgItem(*this, kComment))->toPlainText();
    // Counted in characters, as the owner's inbox cuts it.
    if (text.toStdU32String().size() > static_cast<std::size_t>(kMaxCommentChars)) {
        (void)ShowMessageDlgText("Please enter no more than 4998 characters.", IDB_MESSAGE_BANNER, this);
        return;
    }
    // Stored as UTF-8, so its size in bytes can be above the character limit. It is set before
    // accept() so that the caller finds it once the dialog has ended.
    m_comment = text.toStdString();
    accept();
}
