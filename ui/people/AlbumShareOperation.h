#pragma once

#include "ui/people/ShareRecipient.h"

#include <deque>
#include <string>
#include <vector>

class CDBQuery;
class CT_APermit;
class CT_AlbumInfo;
class IHostedInviteUploader;

// How a share ended.
enum class ShareOutcome {
    Shared,
    // The album is not in the database: nothing was written or sent.
    NoAlbum,
    // The invitations could not be stored: nothing was sent, since the
    // server's later notices would find no batch to update.
    NotWritten,
};

// The last step of "Share!": for one album and the dialog's recipients it
// grants private access on the top-level album, expands groups into their
// member contacts, stores the permissions and the invitation batch with one
// record per recipient in one transaction, and only then hands the hosted
// upload over. Runs on the UI thread and waits for the database.
class CAlbumShareOperation {
public:
    CAlbumShareOperation(IHostedInviteUploader& uploads, std::string albumGuid, std::vector<ShareRecipient> recipients,
                         std::string message, int allowedImagesPerAlbum);

    ShareOutcome ShareAlbum();
    // The contacts and addresses of the list plus the members of its groups
    // that are known contacts, each contact once.
    void ExpandRecipients();
    const std::vector<ShareRecipient>& Expanded() const { return m_expanded; }

    // How many of the album's files go to the servers: a capacity below -1
    // is a percentage of the album (at least one file of a non-empty album),
    // any other value the count itself.
    static int UploadLimit(int allowedImagesPerAlbum, int fileCount);

private:
    // Permissions on the album's top-level album for every listed contact
    // and group; none when the album has no top-level album.
    std::deque<CT_APermit> AccessPermits(const CT_AlbumInfo& album) const;
    // Inside the share's database command: stores the permissions not yet
    // there and lists them in added; false when a statement failed.
    static bool GrantPrivateAccess(CDBQuery& query, const std::deque<CT_APermit>& permits,
                                   std::vector<const CT_APermit*>& added);

    IHostedInviteUploader& m_uploads;
    std::string m_albumGuid;
    std::vector<ShareRecipient> m_recipients;
    std::string m_message;
    int m_allowedImagesPerAlbum;
    std::vector<ShareRecipient> m_expanded;
};
