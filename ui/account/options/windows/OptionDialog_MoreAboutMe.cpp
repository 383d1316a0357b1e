/*
 * Edits the profile's text fields through bindings and the avatar picture outside them. A picked
 * file goes from OnChoose to TakeChosenFiles, which finds its path and GUID and then uses the
 * stored thumbnail or asks for a new one, whose answer comes back through m_calls.
 * "AvatarFileGUID" is written as soon as a picture is accepted or removed, while changed text
 * fields are reported to the frame only at the final check. The picture shown is always replaced
 * through ShowPicture, which keeps m_picture and the control in step.
 */
#include "ui/account/options/windows/OptionDialog_MoreAboutMe.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/files/FilePathFunctions.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/thumbnails/FileThumbnailCmd.h"
#include "imaging/windows/ModalRunner.h"
#include "netcore/requests/OnlineStatus.h"
#include "platform/qt/QtCallQueue.h"
#include "transfers/ShowDecodeFailedMessage.h"
#include "ui/account/options/windows/OptionControllerDialog.h"
#include "ui/albums/windows/FilePickerDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/StaticPic.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace about_me_page {

using D = COptionDialog_MoreAboutMe;

constexpr OptionBinding kBindings[] = {
    {"UserFullName", OptionBinding::kEdit, D::kFullNameId, -1, OptionBinding::kMaxLength, 40, 0},
    {"UserGender", OptionBinding::kList, D::kGenderId, -1, OptionBinding::kNoCheck, 0, 0},
    {"UserBirthday", OptionBinding::kDate, D::kBirthdayId, -1, OptionBinding::kNoCheck, 0, 0},
    {"UserBio", OptionBinding::kEdit, D::kBioId, -1, OptionBinding::kMaxLength, 60, 0},
    {},
};

constexpr int kPictureKinds = 1; // the picker's pictures

// The file's stored thumbnail; null when none is stored or it does not decode.
QImage StoredThumbnail(const std::string& fileGuid)
{
    // Stays a null image when the GUID is empty, the lookup fails or the data cannot be decoded,
    // so callers need only test isNull().
    QImage picture;
    std::vector<std::uint8_t> bytes;
    if (!fileGuid.empty() && DB_GetDBThumbFromFileGuid(fileGuid, bytes))
        (void)picture.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG");
    return picture;
}

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({D::kTemplateId, "More About Me", 260, 190,
                                {{11049, K::GroupBox, "Picture", 7, 7, 246, 62},
                                 {D::kPictureId, K::Custom, "", 16, 18, 48, 46},
                                 {D::kChooseId, K::OwnerDrawButton, "&Choose...", 74, 24, 60, 14},
                                 {D::kRemoveId, K::OwnerDrawButton, "&Remove", 74, 44, 60, 14},
                                 {11050, K::GroupBox, "About me", 7, 74, 246, 108},
                                 {IDC_STATIC, K::Static, "Full &name:", 16, 90, 60, 10},
                                 {D::kFullNameId, K::Edit, "", 80, 88, 164, 12},
                                 {IDC_STATIC, K::Static, "&Gender:", 16, 110, 60, 10},
                                 {D::kGenderId, K::ComboBox, "", 80, 108, 90, 12},
                                 {IDC_STATIC, K::Static, "&Birthday:", 16, 130, 60, 10},
                                 {D::kBirthdayId, K::DatePicker, "", 80, 128, 90, 12},
                                 {IDC_STATIC, K::Static, "Bi&o:", 16, 150, 60, 10},
                                 {D::kBioId, K::Edit, "", 80, 148, 164, 12}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace about_me_page

COptionDialog_MoreAboutMe::COptionDialog_MoreAboutMe(CLiveOption& options)
    : COptionDialog(about_me_page::TemplateId(), about_me_page::kBindings, options),
      m_calls(std::make_unique<platform::QtCallQueue>(this))
{
    OnCommandId(kChooseId, [this] { OnChoose(); });
    OnCommandId(kRemoveId, [this] { OnRemove(); });
}

// Defined here because the header only forward-declares QtCallQueue, and the unique_ptr needs the
// full type to delete it.
COptionDialog_MoreAboutMe::~COptionDialog_MoreAboutMe() = default;

QWidget* COptionDialog_MoreAboutMe::CreateDlgItem(const DlgItemTemplate& item)
{
    // The template marks the picture as a custom control, so the page has to build it; the other
    // controls are left to the base class.
    if (item.id == kPictureId)
        return new CStaticPic(Theme());
    return COptionDialog::CreateDlgItem(item);
}

void COptionDialog_MoreAboutMe::PreparePage()
{
    // The limits 40 and 60 repeat those in kBindings and have to change together with them.
    LimitText(kFullNameId, 40);
    LimitText(kBioId, 60);
    ShowPicture();
    FillList(kGenderId, LoadStringResource(IDS_OPTIONS_GENDER_LIST).value_or(""));
}

void COptionDialog_MoreAboutMe::PageLoaded()
{
    // Choose and Remove are closed offline as well, although the avatar is not a bound field.
    EnableControls({kFullNameId, kGenderId, kBirthdayId, kBioId, kChooseId, kRemoveId}, IsOnline());
}

const QImage* COptionDialog_MoreAboutMe::Picture() const
{
    return m_picture.isNull() ? nullptr : &m_picture;
}

void COptionDialog_MoreAboutMe::ShowPicture()
{
    // With no avatar the option is empty, the thumbnail is null and the control is cleared.
    ShowPicture(about_me_page::StoredThumbnail(GetOptionText(Options(), "AvatarFileGUID")));
}

void COptionDialog_MoreAboutMe::ShowPicture(QImage picture)
{
    // Stored before the control is told, because Picture() hands out the address of m_picture, or
    // null when the new image is null.
    m_picture = std::move(picture);
    if (auto* control = dynamic_cast<CStaticPic*>(GetDlgItem(*this, kPictureId))) {
        control->SetPicture(Picture());
        control->update();
    }
}

void COptionDialog_MoreAboutMe::SetAvatarChanged()
{
    if (GetController() != nullptr)
        GetController()->SetAvatarChanged();
}

void COptionDialog_MoreAboutMe::OnChoose()
{
    CFilePickerDlg picker(about_me_page::kPictureKinds, false, 0, this, &Options());
    picker.SetInitialFolder(GetOptionText(Options(), "LastAvatarDir"));
    // Any answer other than cancel counts as a choice, and TakeChosenFiles sorts out what was
    // picked.
    if (RunModal(picker) == IDCANCEL)
        return;
    std::vector<std::string> chosen;
    picker.GetSelectedFiles(chosen);
    std::string folder;
    picker.GetCurrentFolder(folder);
    TakeChosenFiles(chosen, folder);
}

void COptionDialog_MoreAboutMe::TakeChosenFiles(const std::vector<std::string>& fileGuids, const std::string& folder)
{
    // Set before the file is examined, so the frame is told, and the folder remembered, even when
    // the avatar ends up unchanged.
    SetAvatarChanged();
    Options().SetString("LastAvatarDir", folder, false);
    // An empty choice and a choice of several files both leave the avatar alone.
    if (fileGuids.size() != 1)
        return;
    // The file's path, then the GUIDs of its folder and of the file (made
    // when missing). A file without a local path answers its bare name,
    // which names no file here.
    std::string path;
    // Needed for the call but not used afterwards. A path such as "/photos/a.jpg" passes the test
    // below, while "a.jpg" is turned away by its first character.
    std::string pathGuid;
    std::string fileGuid;
    if (!DB_GetFilePathOrNameStd(fileGuids.front(), path) || path.empty() || path.front() != '/'
        || !DB_GetFileGuidForPathStd(path, pathGuid, fileGuid) || fileGuid.empty())
        return; // the avatar stays as it was
    // The image just loaded is passed on to ShowPicture, which saves a second database read.
    if (QImage stored = about_me_page::StoredThumbnail(fileGuid); !stored.isNull()) {
        Options().SetString("AvatarFileGUID", fileGuid, false);
        ShowPicture(std::move(stored));
        return;
    }
    // Without a stored thumbnail the file is tried on the picture
    // dispatcher, which stores the thumbnail it makes. A file that gives no
    // picture (not a picture, or damaged) is no avatar: the member is told
    // why, and the avatar stays as it was.
    const bool asked = CFileThumbnailCmd::Request(
        fileGuid, kNoCullKey, m_calls->Poster(), [this, fileGuid](const FileThumbnail& thumbnail) {
            // This may run after TakeChosenFiles has returned, so the lambda holds its own copy of
            // fileGuid.
            QImage made;
            if (thumbnail.picture)
                (void)made.loadFromData(thumbnail.jpeg.data(), static_cast<int>(thumbnail.jpeg.size()), "JPEG");
            // Covers both failures: no picture was delivered, or its JPEG data did not load.
            if (made.isNull()) {
                ShowDecodeFailedMessage(fileGuid, m_calls->Poster());
                return;
            }
            // Written only once there is an image to show, so a failed file leaves the earlier
            // avatar in the option.
            Options().SetString("AvatarFileGUID", fileGuid, false);
            ShowPicture(std::move(made));
        });
    if (!asked) { // nothing here can make the thumbnail: taken as chosen
        // The option has to be set first, because ShowPicture() without an argument reads the GUID
        // back from it.
        Options().SetString("AvatarFileGUID", fileGuid, false);
        ShowPicture();
    }
}

void COptionDialog_MoreAboutMe::OnRemove()
{
    // Cleared before ShowPicture(), which then finds an empty GUID and blanks the control without
    // asking the database.
    Options().SetString("AvatarFileGUID", "", false);
    ShowPicture();
    SetAvatarChanged();
}

bool COptionDialog_MoreAboutMe::OnPageChange(int reason)
{
    if (reason == kFinalCheck && AnyControlChanged({kFullNameId, kGenderId, kBirthdayId, kBioId})
        && GetController() != nullptr)
        GetController()->SetProfileChanged();
    // This page never refuses. The avatar is not among the controls compared above, since
    // SetAvatarChanged reports it separately.
    return true;
}
