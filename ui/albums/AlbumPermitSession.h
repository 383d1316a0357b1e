#pragma once

#include "ui/albums/AccessSelectionSession.h"
#include "ui/albums/AlbumEditSession.h"

#include <string>

// What the album permissions dialog does to an existing album of the
// member's, without a window: its visibility and its private access list,
// written together. Waits for the database: user-interface thread only.
class CAlbumPermitSession {
public:
    explicit CAlbumPermitSession(std::string albumGuid) : m_albumGuid(std::move(albumGuid)) {}

    // False for an album that is not one of the member's.
    bool Load();
    const std::string& AlbumName() const { return m_albumName; }
    AlbumVisibility Visibility() const { return m_visibility; }
    void SetVisibility(AlbumVisibility visibility) { m_visibility = visibility; }
    // The lists; they count only while the album is private.
    CAccessSelectionSession& Access() { return m_access; }

    // The album's kind stamped and written, then its list rewritten: only
    // contacts new to a private album are told; a public or offline album
    // keeps no list and tells nobody. False, with the list untouched, when
    // the album is gone or its row could not be written.
    bool Commit();

private:
    std::string m_albumGuid;
    std::string m_albumName;
    AlbumVisibility m_visibility = AlbumVisibility::Private;
    CAccessSelectionSession m_access;
};
