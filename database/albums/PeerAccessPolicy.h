#pragma once

#include <atomic>
#include <string>

class CLiveOption;
class CT_AlbumInfo;
class CT_ContactBaseInfo;
class CT_FileInfo;

// How far a peer request's sender is proven: 0 by a signature that verifies
// (or by the server relaying it), 2 not at all, 3 by a signature that fails.
using PeerAccessLevel = int;

// What a contact may have of this member: which albums it sees, which files
// it may fetch or download, whether it may chat. Answers from the database
// and the per-user settings and changes nothing; only level 0 reaches
// private albums. Safe on any thread but the database's (the file tests wait
// for it); every refusal, also for a missing record, is a plain false.
class PeerAccessPolicy {
public:
    // The per-user store that holds "ChatAvailability" and "OnlineStatus";
    // null outside a session (chat then follows the defaults).
    void SetUserSettings(CLiveOption* settings) { m_settings.store(settings); }

    [[nodiscard]] bool CanSeeAlbum(const CT_ContactBaseInfo* contact, const CT_AlbumInfo* album,
                                   PeerAccessLevel level) const;
    [[nodiscard]] bool CanChat(const std::string& userGuid, PeerAccessLevel level) const;
    [[nodiscard]] bool CanAccessFile(const CT_ContactBaseInfo* contact, const CT_FileInfo* file,
                                     PeerAccessLevel level) const;
    [[nodiscard]] bool CanDownloadFile(const CT_ContactBaseInfo* contact, const CT_FileInfo* file,
                                       PeerAccessLevel level) const;

private:
    std::atomic<CLiveOption*> m_settings{nullptr};
};

PeerAccessPolicy& GetPeerAccessPolicy();
