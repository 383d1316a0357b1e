#pragma once

#include "database/albums/PeerAccess.h"

#include <atomic>
#include <string>

class CLiveOption;
class CT_AlbumInfo;
class CT_ContactBaseInfo;
class CT_FileInfo;


// What a contact may have of this member: which albums it sees, which files
// it may fetch or download, whether it may chat. Answers from the database
// and the per-user settings and changes nothing; only level 0 reaches
// private albums. Each answer that needs the database is one command
// (PeerAccessQuery), so any thread may ask, the database's own included;
// every refusal, also for a missing record, is a plain false. Callers that
// decide for many files at once read them with PeerAccessQuery instead.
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
