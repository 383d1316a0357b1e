#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CAvatarTransfers;
class IDownloadProgressCallback;
class CLiveOption;
class CT_ContactBaseInfo;
class IServerExchange;
namespace csm {
class PeerAvatar;
}

using PeerAvatars = std::vector<std::unique_ptr<csm::PeerAvatar>>;

// Avatar pictures: each kept as a pseudo-file (a FileInfo row named
// "(AvatarEntry)" and a thumbnail row whose blob is the picture's bytes),
// named by "AvatarFileGUID" (and "AvatarMD5") of the per-user settings for
// the own one and by the contact's AvatarFileGUID column for a contact's.
// Everything here waits for the database: never on the UI thread. Any
// other thread may replace a picture; replacements take turns.

// The largest avatar picture taken from the server's address, and the
// largest picture it may decode to.
inline constexpr std::size_t kMaxAvatarBytes = 1024 * 1024;
inline constexpr std::uint64_t kMaxAvatarPixels = 2048 * 2048;

// Writes the pseudo-file's two rows; false when either could not be stored.
bool StoreAvatarImage(const std::string& fileGuid, std::string_view bytes);
// Replaces the own avatar; empty bytes remove it.
void SetOwnAvatar(CLiveOption& settings, std::string_view bytes);
// Replaces the contact's avatar, writes its row and reports it changed;
// empty bytes remove it.
void SetContactAvatar(std::string_view bytes, CT_ContactBaseInfo& contact);

// One download: whose picture, from where, and the MD5 the server listed.
struct AvatarDownload {
    std::string ownerGuid;
    std::string address;
    std::string md5;
};

enum class AvatarFetch {
    Stored,
    BadAddress,  // not an http or https address
    Failed,      // the transfer failed
    TooLarge,    // more than kMaxAvatarBytes
    WrongDigest, // not the listed picture
    NotAPicture, // not decodable within kMaxAvatarPixels
    NoOwner,     // neither this member nor a contact
};

// Fetches the picture and stores it for its owner only when it is the
// listed one and decodes; otherwise logs why and keeps the old picture.
// A given callback can stop the fetch (AvatarFetch::Failed).
AvatarFetch DownloadAvatar(CLiveOption& settings, const AvatarDownload& job,
                           IDownloadProgressCallback* stop = nullptr);

// What a server's avatar list asks of the local copy.
struct AvatarPlan {
    enum class Action { Keep, Download, Remove };
    Action action = Action::Keep;
    AvatarDownload download; // for Download
};

// Only the first entry with Id "0" counts; its MD5 is compared ignoring
// case with the own "AvatarMD5" (empty when its FileInfo row is missing) or
// with the digest of the contact's stored picture. A list without such an
// entry removes a kept picture. A list for no contact keeps everything.
AvatarPlan PlanAvatarReconcile(CLiveOption& settings, const std::string& ownerGuid, const PeerAvatars& list);
// Carries the plan out: a download started among the session's avatar
// transfers, or the removal now.
void ReconcileAvatarList(CLiveOption& settings, const std::string& ownerGuid, const PeerAvatars& list,
                         CAvatarTransfers& downloads);

// Tells the server of the own avatar ("SetAvatar") and, when there is one,
// puts it in the upload session the answer's ticket opens. Blocking. True
// when the server took the request (and, with an avatar, acknowledged the
// session's end, also after a failed put, which the end reported).
bool UploadOwnAvatar(CLiveOption& settings, IServerExchange& exchange);
