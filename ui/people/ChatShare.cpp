/*
 * Gives a chat contact access to the member's files and albums and fills the invitations that
 * announce them. A private album is opened by a permit once the member agrees, while a single file
 * is linked into a private album kept for that contact, whose GUID a setting remembers. The
 * functions that make invitations read records and encode the thumbnail but grant nothing, so
 * access has to be arranged before an invitation goes out.
 */
#include "ui/people/ChatShare.h"

#include "core/crypto/Base64.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "protocol/PeerChatMessages.h"
#include "ui/albums/AlbumAccess.h"
#include "ui/albums/AlbumEditSession.h"
#include "ui/albums/OwnAlbum.h"
#include "ui/people/ShareHelper.h"

#include <optional>

namespace {

constexpr const char* kPublicAlbum = "0002";
constexpr const char* kAlbumContent = "0009";

// Shared with this contact alone and still private: files may go in.
bool OnlyForContact(const CAlbumEditSession& session, const std::string& contactGuid)
{
    // The one entry must be the contact itself; a group is turned down whoever belongs to it.
    const std::vector<PrivateAccessEntry>& entries = session.Selection().Entries();
    return session.Values().visibility == AlbumVisibility::Private && entries.size() == 1 && !entries[0].isGroup &&
           session.Selection().Contains(contactGuid);
}

bool IsAdultAlbum(const std::string& albumGuid)
{
    CT_AlbumInfo album;
    return DB_FindAlbumByGuid(albumGuid, &album) && IsAdultRatedAlbum(&album);
}

} // namespace

bool CChatShare::EnsureContactCanSeeAlbum(const std::string& albumGuid) const
{
    // Access the contact already has ends the matter without a question to the member.
    if (CanContactAccessAlbum(m_contactGuid, albumGuid, true, true))
        return true;
    const COwnAlbum album(albumGuid);
    const CT_AlbumInfo* const record = album.record();
    if (record == nullptr)
        return false;
    if (record->AlbumTypeFlag.GetValue() == kPublicAlbum)
        return true;
    CT_AlbumInfo top;
    // The permit is given on the top-level album, so the question names both: for "Beach" inside
    // "Holiday" the member is asked about the two, and Holiday is what gets opened. Any result
    // other than 1 leads to asking about, and granting, the album itself.
    if (DB_FindTopLevelAlbum(albumGuid, &top) == 1) {
        if (!CShareHelper::UploadPrivateCheckSub(record->AlbumName.GetValue(), top.AlbumName.GetValue()))
            return false;
        return DB_AddAlbumPermit(0, top.AlbumGUID.GetValue(), m_contactGuid) == 1;
    }
    if (!CShareHelper::UploadPrivateCheck(record->AlbumName.GetValue()))
        return false;
    return DB_AddAlbumPermit(0, albumGuid, m_contactGuid) == 1;
}

std::string CChatShare::ShareFile(const std::string& fileGuid, const std::string& fromAlbumGuid,
                                  const std::string& contactName, CLiveOption& settings) const
{
    // One setting for each contact, named with at most the first 32 characters of the GUID.
    const std::string option = "ChatFilesAlbum" + m_contactGuid.substr(0, 32);
    if (!settings.IsRegistered(option))
        (void)settings.RegisterString(option, "Application", "", true);
    std::string kept;
    (void)settings.GetStdString(option, kept);

    std::optional<CAlbumEditSession> session;
    // The remembered GUID counts only while the album still has a record; after a deletion a new
    // album is made.
    if (!kept.empty() && COwnAlbum(kept).record() != nullptr) {
        session.emplace(settings);
        session->SetEditedAlbumGuid(kept);
        session->Load();
        if (!OnlyForContact(*session, m_contactGuid))
            session.reset(); // the member opened it to others: a new one
    }
    // Noted before the session is filled again, because afterwards both cases hold a session and
    // the choice of GUID below depends on it.
    const bool made = !session;
    if (made) {
        session.emplace(settings);
        session->Load();
        AlbumEditValues& values = session->Values();
        (void)LoadFormatString(values.name, IDS_CHAT_FILES_ALBUM, contactName.c_str());
        values.description.clear();
        values.adult = false;
        values.visibility = AlbumVisibility::Private;
        values.allowDownloads = true;
        CPrivateAccessSelection only;
        only.Add({contactName, m_contactGuid.substr(0, 32), false});
        session->ReplaceSelection(only);
    }
    // The adult mark is only ever added here: once set, it stays when a file from an unrated album
    // follows.
    session->Values().adult = session->Values().adult || IsAdultAlbum(fromAlbumGuid);
    std::vector<std::string> files = session->Files();
    files.push_back(fileGuid); // one sent again is linked once
    session->SetFiles(std::move(files));
    // A failed store leaves the setting alone, so the next attempt starts from the same remembered
    // album, if there was one.
    if (!session->Store())
        return {};
    const std::string album = made ? session->NewAlbumGuid() : kept;
    settings.SetString(option, album, true);
    return album;
}

bool CChatShare::MakeFileInvite(const std::string& fileGuid, const std::string& albumGuid,
                                const std::vector<std::uint8_t>& jpeg, ccm::SendChatInvite& invite)
{
    CT_FileInfo file;
    std::string data;
    // All tests come before the first assignment, so a false answer leaves the caller's invitation
    // unchanged.
    if (fileGuid.empty() || jpeg.empty() || !DB_GetFileInfo(fileGuid, &file) || file.FileGUID.GetValue().empty() ||
        !Base64EncodeToString(jpeg.data(), jpeg.size(), data))
        return false;
    CT_AlbumInfo album;
    invite.ContentType = file.ContentTypeFlag.GetValue();
    invite.ContentName = file.Name.GetValue();
    invite.ContentGUID = fileGuid;
    invite.ContentData = std::move(data);
    // An album that is not found gives an empty rating and does not stop the invitation.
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
    // Clears a container left from an earlier use of the same object; an album's invitation names
    // only the album.
    invite.ContentContainerGUID.reset();
    return true;
}
