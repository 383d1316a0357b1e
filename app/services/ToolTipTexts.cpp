/*
 * Builds the rich-text tips for files, albums and contacts by filling format strings from the
 * string table. Where a record comes in several kinds, the format is picked by local or remote,
 * content or album type, or online state. Names found through IToolTipLookups come back raw from
 * helpers such as GetUserDisplayName and GetMemberOfText, so the step that fills a format must
 * escape them, exactly once. A format that fails to load gives an empty text, which shows no tip.
 */
#include "app/services/ToolTipTexts.h"

#include "core/files/PathHelpers.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "ui/controls/DisplayFileName.h"

namespace {

std::string Text(unsigned id)
{
    // A missing string becomes empty, so a lost label leaves a gap in the tip rather than
    // suppressing it.
    return LoadStringResource(id).value_or(std::string());
}

// The values every file text shows, in the order of the formats; names come
// from peers and the disk, so they are escaped for the tip's rich text.
struct FileValues {
    std::string title;
    std::string memberOf;
    std::string size;
    std::string date;
    std::string bitrate;
    std::string duration;
};

FileValues ValuesOf(const ToolTipFile& file, const IToolTipLookups& lookUps)
{
    // The order follows the fields of FileValues. The album names are joined first and then
    // escaped as a whole.
    return {EscapeToolTipText(GetDisplayFileName(file.name)), EscapeToolTipText(GetMemberOfText(file, lookUps)),
            FormatFileSize(file.size),
            FormatDateForDisplay(file.date), FormatBitrate(file.mediaBitrate), FormatDuration(file.mediaDurationMs)};
}

// The three file formats (picture, audio, video) with the location or owner
// second; empty for any other content type.
std::string FileText(const ToolTipFile& file, const std::string& second, const IToolTipLookups& lookUps,
                     unsigned picture, unsigned audio, unsigned video)
{
    const bool isPicture = file.contentTypeFlag == "0001";
    const bool isAudio = file.contentTypeFlag == "0002";
    const bool isVideo = file.contentTypeFlag == "0003";
    // Checked before ValuesOf, so an unknown type costs no album lookup.
    if (!isPicture && !isAudio && !isVideo)
        return {};
    const FileValues v = ValuesOf(file, lookUps);
    // Callers pass the place unescaped; escaping it there as well would turn "&" into "&amp;amp;".
    const std::string place = EscapeToolTipText(second);
    std::string text;
    bool loaded = false;
    // The arguments go in by position: each branch must match its format string in order and type,
    // text as char pointers, resX and resY as int. Audio has no resolution, a picture no bitrate
    // or duration.
    if (isPicture)
        loaded = LoadFormatString(text, picture, v.title.c_str(), place.c_str(), v.memberOf.c_str(), v.size.c_str(),
                                  v.date.c_str(), file.resX, file.resY);
    else if (isAudio)
        loaded = LoadFormatString(text, audio, v.title.c_str(), place.c_str(), v.memberOf.c_str(), v.size.c_str(),
                                  v.date.c_str(), v.bitrate.c_str(), v.duration.c_str());
    else
        loaded = LoadFormatString(text, video, v.title.c_str(), place.c_str(), v.memberOf.c_str(), v.size.c_str(),
                                  v.date.c_str(), file.resX, file.resY, v.bitrate.c_str(), v.duration.c_str());
    return loaded ? text : std::string();
}

std::string RankingLabel(double score)
{
    // Tested from the lowest score up with strict bounds, and the first match wins: -5 is
    // excellent, -4 is good, -2 is fair, and -999 itself is still excellent.
    if (score < -999)
        return Text(IDS_RANK_PERFECT);
    if (score < -4)
        return Text(IDS_RANK_EXCELLENT);
    if (score < -2)
        return Text(IDS_RANK_GOOD);
    if (score < 0)
        return Text(IDS_RANK_FAIR);
    return {};
}

} // namespace

std::string GetUserDisplayName(const std::string& memberGuid, const IToolTipLookups& lookUps)
{
    // The own identity is tested first, so this user's name comes from the settings even if a
    // contact has the same GUID. The result is not escaped.
    if (lookUps.IsOwnIdentity(memberGuid))
        return lookUps.OwnUsername();
    if (std::optional<std::string> name = lookUps.ContactDisplayName(memberGuid))
        return *name;
    return Text(IDS_UNKNOWN_CONTACT);
}

std::string GetAlbumTypeText(const std::string& typeFlag)
{
    // Two flags share each label; a flag outside the four gives an empty text, which leaves its
    // place in the format blank.
    if (typeFlag == "0002" || typeFlag == "0010")
        return Text(IDS_TIP_PUBLIC);
    if (typeFlag == "0003" || typeFlag == "0009")
        return Text(IDS_TIP_PRIVATE);
    return {};
}

std::string GetRatingText(const std::string& ratingFlag)
{
    if (ratingFlag == "0001")
        return Text(IDS_TIP_GENERAL);
    if (ratingFlag == "9999")
        return Text(IDS_TIP_ADULT);
    return {};
}

std::string GetMemberOfText(const ToolTipFile& file, const IToolTipLookups& lookUps)
{
    std::string joined;
    for (const std::string& name : lookUps.ContainingAlbumNames(file.fileGuid)) {
        // The separator goes in only once a name is there: "A" and "B" give "A, B", and no albums
        // give an empty text.
        if (!joined.empty())
            joined += ", ";
        joined += name;
    }
    return joined;
}

std::string GetFileToolTipText(const ToolTipFile& file, const IToolTipLookups& lookUps)
{
    return file.isLocalFile ? GetLocalFileToolTipText(file, lookUps) : GetRemoteFileToolTipText(file, lookUps);
}

std::string GetLocalFileToolTipText(const ToolTipFile& file, const IToolTipLookups& lookUps)
{
    std::string location;
    // A result of 0 counts as no folder; the tip is then still built, with an empty place.
    if (GetParentFolder(lookUps.LocalFilePath(file.fileGuid), location) == 0)
        location.clear();
    return FileText(file, location, lookUps, IDS_TIP_LOCAL_PICTURE, IDS_TIP_LOCAL_AUDIO, IDS_TIP_LOCAL_VIDEO);
}

std::string GetRemoteFileToolTipText(const ToolTipFile& file, const IToolTipLookups& lookUps)
{
    return FileText(file, GetUserDisplayName(lookUps.FileOwner(file), lookUps), lookUps, IDS_TIP_REMOTE_PICTURE,
                    IDS_TIP_REMOTE_AUDIO, IDS_TIP_REMOTE_VIDEO);
}

std::string GetSearchResultToolTipText(const ToolTipFile& file, double score, const IToolTipLookups& lookUps)
{
    const std::string title = GetDisplayFileName(file.name);
    const std::string owner = GetUserDisplayName(lookUps.FileOwner(file), lookUps);
    // What a peer sent is shown, never read as markup.
    const std::string shown[] = {EscapeToolTipText(title), EscapeToolTipText(owner),
                                 EscapeToolTipText(file.description)};
    std::string text;
    if (!LoadFormatString(text, IDS_TIP_SEARCH_RESULT, shown[0].c_str(), shown[1].c_str(), shown[2].c_str()))
        return {};
    // Appended after the format is filled, so the format needs no placeholder for it. A score of
    // -3 adds the ranking label and the good text.
    if (score != 0)
        text += Text(IDS_TIP_RANKING) + RankingLabel(score);
    return text;
}

std::string GetAlbumToolTipText(const ToolTipAlbum& album, const IToolTipLookups& lookUps)
{
    return album.isLocal ? GetOwnAlbumToolTipText(album) : GetContactAlbumToolTipText(album, lookUps);
}

std::string GetOwnAlbumToolTipText(const ToolTipAlbum& album)
{
    const std::string& type = album.typeFlag;
    // Own albums are named after folders too, whose names may hold the tip's
    // markup ("<b>", "&lt;"): shown, never read as markup.
    const std::string name = EscapeToolTipText(album.name);
    const std::string description = EscapeToolTipText(album.description);
    std::string text;
    bool loaded = false;
    // Type 0000 shares this format although GetAlbumTypeText has no label for it, so its type
    // shows blank. A type in none of the three branches leaves loaded false and gives no tip.
    if (type == "0000" || type == "0002" || type == "0003") {
        const std::string typeText = GetAlbumTypeText(type);
        const std::string rating = GetRatingText(album.ratingFlag);
        loaded = LoadFormatString(text, IDS_TIP_OWN_ALBUM, name.c_str(), description.c_str(), typeText.c_str(),
                                  rating.c_str());
    } else if (type == "0001" || type == "1001") {
        loaded = LoadFormatString(text, IDS_TIP_OWN_PLAIN_ALBUM, name.c_str(), description.c_str());
    } else if (type == "0007" || type == "0008") {
        // The download albums describe what they hold instead of their own description.
        const std::string kind = Text(type == "0007" ? IDS_TIP_PRIVATE : IDS_TIP_PUBLIC);
        loaded = LoadFormatString(text, IDS_TIP_DOWNLOAD_ALBUM, name.c_str(), kind.c_str());
    }
    return loaded ? text : std::string();
}

std::string GetContactAlbumToolTipText(const ToolTipAlbum& album, const IToolTipLookups& lookUps)
{
    const std::string name = EscapeToolTipText(album.name);
    const std::string owner = EscapeToolTipText(GetUserDisplayName(album.albumUserGuid, lookUps));
    const std::string description = EscapeToolTipText(album.description);
    const std::string type = GetAlbumTypeText(album.typeFlag);
    const std::string rating = GetRatingText(album.ratingFlag);
    std::string text;
    if (!LoadFormatString(text, IDS_TIP_CONTACT_ALBUM, name.c_str(), owner.c_str(), description.c_str(),
                          type.c_str(), rating.c_str()))
        return {};
    return text;
}

std::string EscapeToolTipText(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Each input character is looked at once, so the "&" of an entity just added is not
        // escaped again: "<b>" becomes "&lt;b&gt;".
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

std::string GetContactToolTipText(const ToolTipContact& contact)
{
    const std::string username = EscapeToolTipText(contact.username);
    std::string title = username;
    // These are the values for a contact without an alias. localAlias wins over alias, and either
    // replaces both title and alias line: username ann with alias Annie shows Annie in both, and
    // ann as the username.
    std::string aliasLine = Text(IDS_NOT_SPECIFIED);
    if (!contact.localAlias.empty())
        title = aliasLine = EscapeToolTipText(contact.localAlias);
    else if (!contact.alias.empty())
        title = aliasLine = EscapeToolTipText(contact.alias);
    // Any flag but 0000 counts as online, an empty one included.
    const bool online = contact.statusFlag != "0000";
    const std::string status = Text(online ? IDS_STATUS_ONLINE : IDS_STATUS_NOT_ONLINE);
    std::string text;
    // Only the online format takes a slot number, the total less the active ones: 5 and 2 give 3.
    const bool loaded =
        online ? LoadFormatString(text, IDS_TIP_CONTACT_ONLINE, title.c_str(), username.c_str(),
                                  aliasLine.c_str(), status.c_str(), contact.totalSlots - contact.activeSlots,
                                  kChatIconId)
               : LoadFormatString(text, IDS_TIP_CONTACT_OFFLINE, title.c_str(), username.c_str(),
                                  aliasLine.c_str(), status.c_str(), kChatIconId);
    return loaded ? text : std::string();
}
