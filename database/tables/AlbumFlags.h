#pragma once

class CT_AlbumInfo;

// The two flag columns of an album row. AlbumTypeFlag tells the kind of
// album, AlbumRatingFlag general ("0001") or adult ("9999") content. The
// predicates compare the whole text exactly and answer false for a null
// record; the setters do nothing to a null record.

inline constexpr const char* kAlbumTypeOffline = "0000";
inline constexpr const char* kAlbumTypeNetwork = "0001";
inline constexpr const char* kAlbumTypePublic = "0002";
inline constexpr const char* kAlbumTypePrivate = "0003";
inline constexpr const char* kAlbumTypeOwnSearch = "0006";
inline constexpr const char* kAlbumTypePrivateFiles = "0007";
inline constexpr const char* kAlbumTypePublicFiles = "0008";
inline constexpr const char* kAlbumTypeNetworkFlagged = "1001";
inline constexpr const char* kAlbumTypeNetworkSearch = "1006";
inline constexpr const char* kAlbumRatingGeneral = "0001";
inline constexpr const char* kAlbumRatingAdult = "9999";

// The fixed keys of the two download albums, the same in every part of the
// program and on every computer.
inline constexpr const char* kPublicFilesAlbumGuid = "B0F10CA070944F6EAA254F7485A37D48";
inline constexpr const char* kPrivateFilesAlbumGuid = "E1912C369E094CCEAA7C3C669D096C04";
// Either of them, in any case of letters.
bool IsDownloadAlbumKey(const char* guid);

bool IsOfflineAlbum(const CT_AlbumInfo* album);
bool IsPublicAlbum(const CT_AlbumInfo* album);
bool IsPrivateAlbum(const CT_AlbumInfo* album);
bool IsPublicOrPrivateAlbum(const CT_AlbumInfo* album);
// Not offline, and public or private.
bool IsSharedAlbum(const CT_AlbumInfo* album);
// The albums that receive media downloaded from other members.
bool IsPrivateFilesAlbum(const CT_AlbumInfo* album);
bool IsPublicFilesAlbum(const CT_AlbumInfo* album);
bool IsAlbumType0007or0008(const CT_AlbumInfo* album);
// Albums made from a pre-populated album entry.
bool IsAlbumType1001(const CT_AlbumInfo* album);
bool IsAlbumType0001or1001(const CT_AlbumInfo* album);
// The transient albums that hold search results.
bool IsAlbumType0006or1006(const CT_AlbumInfo* album);

// A sub-album is rated as its top-level album is; an album without one (a
// top-level album, or one whose ancestors cannot be read) by its own flag.
// These two read the tree and wait for the database: never call them on the
// database thread.
bool IsGeneralRatedAlbum(const CT_AlbumInfo* album);
bool IsAdultRatedAlbum(const CT_AlbumInfo* album);

// "0000" when offline, else "0003" when private, else "0002".
void SetAlbumTypeFlag(CT_AlbumInfo* album, bool offline, bool isPrivate);
// "9999" when adult, else "0001".
void SetAlbumRatingFlag(CT_AlbumInfo* album, bool adult);
