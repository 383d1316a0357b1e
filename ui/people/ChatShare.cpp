#include "ui/people/ChatShare.h"

#include "core/crypto/Base64.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/Tables.h"
#include "protocol/PeerChatMessages.h"
#include "ui/albums/AlbumAccess.h"
#include "ui/albums/OwnAlbum.h"
#include "ui/people/ShareHelper.h"

namespace {

constexpr const char* kPublicAlbum = "0002";
constexpr const char* kAlbumContent = "0009";

} // namespace

bool CChatShare::EnsureContactCanSeeAlbum(const std::string& albumGuid) const
{
    if (CanContactAccessAlbum(m_contactGuid, albumGuid, true, true))
        return true;
    const COwnAlbum album(albumGuid);
    const CT_AlbumInfo* const record = album.record();
    if (record == nullptr)
        return false;
    if (record->AlbumTypeFlag.GetValue() == kPublicAlbum)
        return true;
    CT_AlbumInfo top;
    if (DB_FindTopLevelAlbum(albumGuid, &top) == 1) {
        if (!CShareHelper::UploadPrivateCheckSub(record->AlbumName.GetValue(), top.AlbumName.GetValue()))
            return false;
        return DB_AddAlbumPermit(0, top.AlbumGUID.GetValue(), m_contactGuid) == 1;
    }
    if (!CShareHelper::UploadPrivateCheck(record->AlbumName.GetValue()))
        return false;
    return DB_AddAlbumPermit(0, albumGuid, m_contactGuid) == 1;
}

bool CChatShare::MakeFileInvite(const std::string& fileGuid, const std::string& albumGuid,
                                const std::vector<std::uint8_t>& jpeg, ccm::SendChatInvite& invite)
{
    CT_FileInfo file;
    std::string data;
    if (fileGuid.empty() || jpeg.empty() || !DB_GetFileInfo(fileGuid, &file) || file.FileGUID.GetValue().empty() ||
        !Base64EncodeToString(jpeg.data(), jpeg.size(), data))
        return false;
    CT_AlbumInfo album;
    invite.ContentType = file.ContentTypeFlag.GetValue();
    invite.ContentName = file.Name.GetValue();
    invite.ContentGUID = fileGuid;
    invite.ContentData = std::move(data);
    invite.ContentRating = DB_FindAlbumByGuid(albumGuid, &album) ? album.AlbumRatingFlag.GetValue() : std::string();
    invite.ContentContainerGUID = albumGuid;
    return true;
}

bool CChatShare::MakeAlbumInvite(const std::string& albumGuid, const std::vector<std::uint8_t>& jpeg,
                                 ccm::SendChatInvite& invite)
{
    const COwnAlbum album(albumGuid);
    const CT_AlbumInfo* const record = album.record();
    std::string data;
    if (record == nullptr || jpeg.empty() || !Base64EncodeToString(jpeg.data(), jpeg.size(), data))
        return false;
    invite.ContentType = kAlbumContent;
    invite.ContentName = record->AlbumName.GetValue();
    invite.ContentGUID = albumGuid;
    invite.ContentData = std::move(data);
    invite.ContentRating = record->AlbumRatingFlag.GetValue();
    invite.ContentContainerGUID.reset();
    return true;
}
