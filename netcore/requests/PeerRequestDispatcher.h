#pragma once

#include "database/albums/PeerAccessPolicy.h"
#include "database/albums/PeerAccessQuery.h"

class CT_AlbumInfo;
class CT_ContactBaseInfo;
class CT_FileInfo;
class IPeerRequestHost;
namespace ccm {
class AlbumInfo;
class FileInfo;
class message;
}

// Answers one request of a peer: picks the builder by the first payload in
// the dispatcher's order, lets it act under the access rules and fills the
// reply's response part (left absent for a request of no known kind, and
// for an InformPeerType from this client itself). Runs on the core's
// delivery thread and blocks it on the database.
//
// Level 3 (a signature that does not verify) is refused (1005) for every
// request that changes local state, and the server is asked for the sender's
// identity again: its key may have changed.
void DispatchPeerRequest(IPeerRequestHost& host, const char* peerId, ccm::message* request, ccm::message* reply,
                         PeerAccessLevel level);

void FillAlbumInfo(ccm::AlbumInfo& info, const CT_AlbumInfo& album);
// From the file's row as the access query read it; canDownload is what the
// access policy decided for the sender.
void FillFileInfo(ccm::FileInfo& info, const PeerAccessQuery::File& file, bool canDownload);
// Makes the sender a contact ("0004", a request) unless it is one, and asks
// for its identity unless it is online with a user name.
void EnsureChatContact(IPeerRequestHost& host, const char* peerId);
