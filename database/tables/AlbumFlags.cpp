/*
 * Answers questions about an album record's type and rating flags, and sets those flags. The type
 * predicates come down to one null-checked text comparison and look at the record alone, so a type
 * text that is not listed answers false to them. The rating predicates first look for the
 * top-level album and fall back to the record itself. The setters change the record they are given
 * and do not save it.
 */
#include "database/tables/AlbumFlags.h"

#include "database/albums/AlbumTree.h"
#include "database/tables/Tables.h"

#include <string>
#include <strings.h>

namespace {

bool TypeIs(const CT_AlbumInfo* album, const char* type)
{
    return album && album->AlbumTypeFlag.GetValue() == type;
}

// The rating that counts for the album: its top-level album's when it has one.
std::string RatingOf(const CT_AlbumInfo* album)
{
    CT_AlbumInfo top;
    if (DB_GetTopLevelAlbum(album, &top))
        return top.AlbumRatingFlag.GetValue();
    // Reads the record without a null test, so both callers check the pointer before they call.
    return album->AlbumRatingFlag.GetValue();
}

} // namespace

bool IsDownloadAlbumKey(const char* guid)
{
    // Only the first 32 characters count: a longer text that starts with a key matches too, while
    // a shorter one fails at its terminating zero.
    return guid != nullptr
           && (strncasecmp(guid, kPublicFilesAlbumGuid, 32) == 0 || strncasecmp(guid, kPrivateFilesAlbumGuid, 32) == 0);
}

bool IsOfflineAlbum(const CT_AlbumInfo* album)
{
    return TypeIs(album, kAlbumTypeOffline);
}

bool IsPublicAlbum(const CT_AlbumInfo* album)
{
    return TypeIs(album, kAlbumTypePublic);
}

bool IsPrivateAlbum(const CT_AlbumInfo* album)
{
    return TypeIs(album, kAlbumTypePrivate);
}

bool IsPublicOrPrivateAlbum(const CT_AlbumInfo* album)
{
    return IsPublicAlbum(album) || IsPrivateAlbum(album);
}

bool IsSharedAlbum(const CT_AlbumInfo* album)
{
    return !IsOfflineAlbum(album) && IsPublicOrPrivateAlbum(album);
}

bool IsPrivateFilesAlbum(const CT_AlbumInfo* album)
{
    return TypeIs(album, kAlbumTypePrivateFiles);
}

bool IsPublicFilesAlbum(const CT_AlbumInfo* album)
{
    return TypeIs(album, kAlbumTypePublicFiles);
}

bool IsAlbumType0007or0008(const CT_AlbumInfo* album)
{
    return IsPublicFilesAlbum(album) || IsPrivateFilesAlbum(album);
}

bool IsAlbumType1001(const CT_AlbumInfo* album)
{
    return TypeIs(album, kAlbumTypeNetworkFlagged);
}

bool IsAlbumType0001or1001(const CT_AlbumInfo* album)
{
    return TypeIs(album, kAlbumTypeNetwork) || TypeIs(album, kAlbumTypeNetworkFlagged);
}

bool IsAlbumType0006or1006(const CT_AlbumInfo* album)
{
    return TypeIs(album, kAlbumTypeOwnSearch) || TypeIs(album, kAlbumTypeNetworkSearch);
}

bool IsGeneralRatedAlbum(const CT_AlbumInfo* album)
{
    // A rating text other than "0001" and "9999" is neither general nor adult, so a false answer
    // here does not mean that the album is adult.
    return album && RatingOf(album) == kAlbumRatingGeneral;
}

bool IsAdultRatedAlbum(const CT_AlbumInfo* album)
{
    return album && RatingOf(album) == kAlbumRatingAdult;
}

void SetAlbumTypeFlag(CT_AlbumInfo* album, bool offline, bool isPrivate)
{
    if (!album)
        return;
    // Replaces whatever type was there: an album of type "0007" becomes "0000", "0003" or "0002".
    album->AlbumTypeFlag.SetValue(offline ? kAlbumTypeOffline : isPrivate ? kAlbumTypePrivate : kAlbumTypePublic);
}

void SetAlbumRatingFlag(CT_AlbumInfo* album, bool adult)
{
    // Sets the album's own flag only. A sub-album whose top-level album can be read goes on being
    // rated by that one.
    if (album)
        album->AlbumRatingFlag.SetValue(adult ? kAlbumRatingAdult : kAlbumRatingGeneral);
}
