#pragma once


#include <functional>
#include <string>

class CT_AlbumInfo;
namespace ccm {
class SendChatInvite;
} // namespace ccm

// The member's own files and albums put into a chat: the contact is given
// access to a private album first (asking as sharing asks), and the
// invitation carries a thumbnail as Base64 text. Waits for the database:
// call on the UI thread.
class CChatShare {
public:
    // The JPEG bytes of an album's picture; false when it has none.
    using AlbumPicture = std::function<bool(const CT_AlbumInfo& album, std::string& jpeg)>;

    explicit CChatShare(std::string contactGuid) : m_contactGuid(std::move(contactGuid)) {}

    // True when the contact may see the album, now or after the member
    // agreed to grant it the album's top-level album; false when the album
    // is not the member's or the member declined.
    bool EnsureContactCanSeeAlbum(const std::string& albumGuid) const;

    // The invitation to one of the member's files picked from the album;
    // false when the file has no record or no thumbnail.
    static bool MakeFileInvite(const std::string& fileGuid, const std::string& albumGuid,
                               ccm::SendChatInvite& invite);
    // The invitation to one of the member's albums.
    static bool MakeAlbumInvite(const std::string& albumGuid, const AlbumPicture& picture,
                                ccm::SendChatInvite& invite);

private:
    const std::string m_contactGuid;
};
