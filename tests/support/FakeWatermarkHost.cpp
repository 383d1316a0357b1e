/*
 * Keeps albums in memory for code that works through the host interface: AddAlbum builds them,
 * FindAlbum and GetAlbums hand them out, and Columns reads them back as text. Each pointer handed
 * out carries a reference of its own for the caller to release, while the host keeps one until its
 * destructor. UpdateAlbum changes no column; it only adds a line to updates.
 */
#include "tests/support/FakeWatermarkHost.h"

namespace tulk::test {

FakeWatermarkHost::FakeWatermarkHost()
{
    for (const char* name : {"DefaultSmallWatermark", "DefaultMediumWatermark", "DefaultLargeWatermark",
                             "WatermarkPreviewAlbumGUID", "WatermarkPreviewFile"})
        m_options.RegisterString(name, "Application", "", false);
}

FakeWatermarkHost::~FakeWatermarkHost()
{
    for (CLiveAlbumObject* album : m_albums)
        album->Release();
}

CT_AlbumInfo& FakeWatermarkHost::AddAlbum(const std::string& guid, const std::string& small,
                                          const std::string& medium, const std::string& large)
{
    auto* album = new CLiveAlbumObject(guid.c_str());
    album->AddRef(); // the host's own reference
    auto* record = new CT_AlbumInfo;
    record->AlbumGUID.SetValue(guid);
    record->AlbumWatermarkGUIDSmall.SetValue(small);
    record->AlbumWatermarkGUIDMedium.SetValue(medium);
    record->AlbumWatermarkGUIDLarge.SetValue(large);
    album->AttachRecord(record);
    m_albums.push_back(album);
    return *record;
}

std::string FakeWatermarkHost::Columns(const std::string& guid) const
{
    for (CLiveAlbumObject* album : m_albums) {
        const CT_AlbumInfo* r = album->GetTableRecord();
        if (r->AlbumGUID.GetValue() == guid)
            return r->AlbumWatermarkGUIDSmall.GetValue() + "|" + r->AlbumWatermarkGUIDMedium.GetValue() + "|"
                   + r->AlbumWatermarkGUIDLarge.GetValue();
    }
    // A known album with three empty columns gives "||", so it stays distinct from an unknown one.
    return {};
}

CLiveAlbumObject* FakeWatermarkHost::FindAlbum(const std::string& albumGuid)
{
    // Where two albums share a GUID, the one added first is found.
    for (CLiveAlbumObject* album : m_albums)
        if (album->GetTableRecord()->AlbumGUID.GetValue() == albumGuid) {
            album->AddRef();
            return album;
        }
    return nullptr;
}

void FakeWatermarkHost::GetAlbums(std::vector<CLiveAlbumObject*>& out)
{
    for (CLiveAlbumObject* album : m_albums) {
        album->AddRef();
        out.push_back(album);
    }
}

void FakeWatermarkHost::UpdateAlbum(CLiveAlbumObject* album, int flags)
{
    // A commit of album "A" with flags 3 is noted as "A:3".
    updates.push_back(album->GetTableRecord()->AlbumGUID.GetValue() + ":" + std::to_string(flags));
}

} // namespace tulk::test
