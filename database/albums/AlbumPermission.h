#pragma once

#include <string>

class CT_AlbumInfo;
class CT_ContactBaseInfo;

// The album whose permission rows count for the album: itself when it is
// top-level, else its top-level album when that one is private. False, with
// the GUID empty, when none counts (a sub-album of a public or offline tree).
// Waits for the database: never on its thread.
[[nodiscard]] bool GetPermitCarrierGuid(const CT_AlbumInfo* album, std::string& carrier);

// Whether the permission rows of a private album grant a contact: the rows of
// the album itself when it is top-level, else of its private top-level album
// (a sub-album of a public one grants nobody). directly: a row naming the
// contact's UserGUID; viaGroups: a group row whose group holds the contact.
// False for a null record. Waits for the database: never on its thread.
[[nodiscard]] bool CanContactAccessAlbumRecord(const CT_ContactBaseInfo* contact, const CT_AlbumInfo* album,
                                               bool directly, bool viaGroups);
