#pragma once

#include "core/live/LiveObject.h"
#include "database/albums/AlbumManager.h"
#include "database/tables/LiveDBObjects.h"

#include <string>

// One of the member's own albums, looked up in the local album manager and
// held while the object lives; empty for an unknown album.
class COwnAlbum {
public:
    explicit COwnAlbum(const std::string& albumGuid) { m_album.Attach(GetLocalAlbumManager()->FindAlbum(albumGuid)); }

    CLiveAlbumObject* object() const { return m_album.get(); }
    CT_AlbumInfo* record() const { return m_album ? m_album->GetTableRecord() : nullptr; }

private:
    CLiveObjectPtr<CLiveAlbumObject> m_album;
};
