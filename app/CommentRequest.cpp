/*
 * Looks up the file and its owner before the dialog opens, so the user never types a comment that
 * has no known file or contact to go to. The text then passes to the sender given at construction,
 * whose result is returned.
 */
#include "app/CommentRequest.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/ContactHelpers.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/people/windows/CommentDlg.h"

#include <utility>

CCommentRequest::CCommentRequest(Sender send) : m_send(std::move(send))
{
}

bool CCommentRequest::CommentOnFile(QWidget* parent, const std::string& ownerGuid, const std::string& fileGuid) const
{
    CT_FileInfo file;
    if (fileGuid.empty() || !DB_GetFileInfo(fileGuid, &file) || file.FileGUID.GetValue() != fileGuid)
        return false;
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(ownerGuid.c_str()));
    const CT_ContactBaseInfo* const owner = ContactRecord(contact.get());
    if (owner == nullptr)
        return false;
    const std::optional<std::string> text = RunCommentDialog(parent, file, *owner);
    // The sender runs only when there is a text. Both user names are read from the settings after
    // the dialog has closed.
    return text && m_send(ownerGuid, GetUserSettingText("Username"), GetUserSettingText("ScreenName"), file.Name.GetValue(), fileGuid,
                          *text);
}

std::optional<std::string> CCommentRequest::RunCommentDialog(QWidget* parent, const CT_FileInfo& file,
                                                             const CT_ContactBaseInfo& owner)
{
    CCommentDlg dialog(parent);
    // The dialog gets pointers to the caller's records, which outlive it because it is local to
    // this call.
    dialog.SetFileRecord(&file);
    dialog.SetOwnerRecord(&owner);
    if (RunModal(dialog) != IDOK || dialog.GetComment().empty())
        return std::nullopt;
    return dialog.GetComment();
}
