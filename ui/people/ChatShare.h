#pragma once


#include <cstdint>
#include <string>
#include <vector>

class CLiveOption;

namespace ccm {
class SendChatInvite;
} // namespace ccm

// The member's own files and albums put into a chat: the contact is given
// access to a private album first (asking as sharing asks), or to the one
// file alone, and the invitation carries a thumbnail as Base64 text. Waits for the database, one
// command at a time: call on the UI thread. The thumbnails come from the
// picture dispatcher before.
class CChatShare {
public:
    explicit CChatShare(std::string contactGuid) : m_contactGuid(std::move(contactGuid)) {}

    // True when the contact may see the album, now or after the member
    // agreed to grant it the album's top-level album; false when the album
    // is not the member's or the member declined.
    bool EnsureContactCanSeeAlbum(const std::string& albumGuid) const;

    // Shares one file with the contact and nobody else: the file goes into
    // the album through which the contact receives the member's files from
    // chat, private, with downloads allowed and open to this contact alone,
    // made as "Files sent to <name>" at the first file and found again
    // through the settings. Answers that album's GUID, or nothing when it
    // could not be stored (the member was told). Rated adult once a file
    // from an adult album went in.
    std::string ShareFile(const std::string& fileGuid, const std::string& fromAlbumGuid,
                          const std::string& contactName, CLiveOption& settings) const;

    // The invitation to one of the member's files in the album,
    // with the file's thumbnail; false when the file has no record or the
    // thumbnail no bytes.
    static bool MakeFileInvite(const std::string& fileGuid, const std::string& albumGuid,
                               const std::vector<std::uint8_t>& jpeg, ccm::SendChatInvite& invite);
    // The invitation to one of the member's albums, with the album's picture;
    // false when the album is not the member's or the picture has no bytes.
    static bool MakeAlbumInvite(const std::string& albumGuid, const std::vector<std::uint8_t>& jpeg,
                                ccm::SendChatInvite& invite);

private:
    const std::string m_contactGuid;
};
