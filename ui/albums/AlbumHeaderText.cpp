/*
 * Turns an album's type flag and rating into its status text, collecting string ids first and
 * joining their texts last, so that an absent word leaves no stray separator.
 */
#include "ui/albums/AlbumHeaderText.h"

#include "app/services/StringResource.h"
#include "core/text/StringIds.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"

#include <vector>

std::string AlbumHeaderStatus(const CT_AlbumInfo& album)
{
    if (IsAlbumType0001or1001(&album) || IsAlbumType0006or1006(&album))
        return {};
    const std::string kind = album.AlbumTypeFlag.GetValue();
    std::vector<unsigned> words;
    if (kind == kAlbumTypeOffline)
        words.push_back(IDS_ALBUM_STATUS_OFFLINE);
    else if (kind == kAlbumTypePublic || kind == kAlbumTypePrivate)
        words.push_back(IDS_ALBUM_STATUS_ONLINE);
    // The two download kinds got no word above, so their line is just "Public" or "Private". An
    // ordinary public album rated general collects three words, "Online | Public | General"; an
    // offline one gets two, "Offline | General".
    if (kind == kAlbumTypePublic || kind == kAlbumTypePublicFiles)
        words.push_back(IDS_TIP_PUBLIC);
    else if (kind == kAlbumTypePrivate || kind == kAlbumTypePrivateFiles)
        words.push_back(IDS_TIP_PRIVATE);
    // The download albums take files of either rating; the rating they are
    // stored with says nothing of what they hold.
    if (kind != kAlbumTypePublicFiles && kind != kAlbumTypePrivateFiles)
        words.push_back(IsGeneralRatedAlbum(&album) ? IDS_TIP_GENERAL : IDS_TIP_ADULT);
    std::string line;
    for (const unsigned word : words)
        line += (line.empty() ? "" : " | ") + StringFromResource(word);
    return line;
}
