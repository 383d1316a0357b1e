#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The texts of the HTML tool-tips over files, albums and contacts, built
// from the records' values. An empty text shows no tip.

struct ToolTipFile {
    std::string fileGuid;
    std::string ownerClientGuid;
    std::string ownerMachineGuid;
    std::string name;
    std::int64_t size = 0;
    std::string date; // stored time stamp
    int resX = 0;
    int resY = 0;
    std::string contentTypeFlag;
    bool isLocalFile = false;
    std::string description;
    std::uint32_t mediaDurationMs = 0;
    std::uint32_t mediaBitrate = 0;
};

struct ToolTipAlbum {
    std::string albumUserGuid;
    std::string typeFlag;
    std::string ratingFlag;
    std::string name;
    std::string description;
    bool isLocal = false;
};

struct ToolTipContact {
    std::string username;
    std::string alias;
    std::string localAlias;
    std::string statusFlag;
    int totalSlots = 0;
    int activeSlots = 0;
};

// What the texts look up beyond the record: the user's identities, contacts,
// the albums holding a file and a local file's path.
class IToolTipLookups {
public:
    virtual ~IToolTipLookups() = default;
    // True for "ClientGUID" and "LocalClientGUID".
    [[nodiscard]] virtual bool IsOwnIdentity(const std::string& memberGuid) const = 0;
    // The "Username" setting.
    [[nodiscard]] virtual std::string OwnUsername() const = 0;
    // The member a file of another member is named by: the first online
    // contact on the file's owner machine, else its recorded owner.
    [[nodiscard]] virtual std::string FileOwner(const ToolTipFile& file) const = 0;
    // The contact's display name; none when the member is no contact.
    [[nodiscard]] virtual std::optional<std::string> ContactDisplayName(const std::string& memberGuid) const = 0;
    // Names of the albums that hold the file, in the containing-album query's order.
    [[nodiscard]] virtual std::vector<std::string> ContainingAlbumNames(const std::string& fileGuid) const = 0;
    // The local file's full path, empty when unknown.
    [[nodiscard]] virtual std::string LocalFilePath(const std::string& fileGuid) const = 0;
};

// The chat icon the contact texts show.
inline constexpr int kChatIconId = 6128;

std::string GetFileToolTipText(const ToolTipFile& file, const IToolTipLookups& lookUps);
std::string GetLocalFileToolTipText(const ToolTipFile& file, const IToolTipLookups& lookUps);
std::string GetRemoteFileToolTipText(const ToolTipFile& file, const IToolTipLookups& lookUps);
// A lower score is a better match; 0 shows no ranking line.
std::string GetSearchResultToolTipText(const ToolTipFile& file, double score, const IToolTipLookups& lookUps);
std::string GetAlbumToolTipText(const ToolTipAlbum& album, const IToolTipLookups& lookUps);
std::string GetOwnAlbumToolTipText(const ToolTipAlbum& album);
std::string GetContactAlbumToolTipText(const ToolTipAlbum& album, const IToolTipLookups& lookUps);
// Peer names and texts reach the tip's markup escaped ("&", "<" and ">" as
// "&amp;", "&lt;" and "&gt;"), so that what a member names itself shows as
// written and never as markup.
std::string GetContactToolTipText(const ToolTipContact& contact);
std::string EscapeToolTipText(const std::string& text);
std::string GetUserDisplayName(const std::string& memberGuid, const IToolTipLookups& lookUps);
std::string GetAlbumTypeText(const std::string& typeFlag);
std::string GetRatingText(const std::string& ratingFlag);
// The album names joined with ", ".
std::string GetMemberOfText(const ToolTipFile& file, const IToolTipLookups& lookUps);
