#pragma once

#include "core/settings/LiveOption.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"

#include <string>
#include <vector>

namespace tulk::test {

// The user's settings and albums as the session would give them to the
// watermark manager and its dialogs; the albums live in memory, and their
// commits are recorded.
class FakeWatermarkHost : public IWatermarkAlbumHost {
public:
    FakeWatermarkHost();
    ~FakeWatermarkHost() override;
    FakeWatermarkHost(const FakeWatermarkHost&) = delete;
    FakeWatermarkHost& operator=(const FakeWatermarkHost&) = delete;

    CT_AlbumInfo& AddAlbum(const std::string& guid, const std::string& small, const std::string& medium,
                           const std::string& large);
    // "small|medium|large"; empty for an unknown album.
    std::string Columns(const std::string& guid) const;

    CLiveOption& Options() override { return m_options; }
    CLiveAlbumObject* FindAlbum(const std::string& albumGuid) override;
    void GetAlbums(std::vector<CLiveAlbumObject*>& out) override;
    void UpdateAlbum(CLiveAlbumObject* album, int flags) override;
    void NotifyContactsIfOnline() override { ++notices; }
    bool HasSharedAlbumWithFiles() override { return sharedAlbumWithFiles; }

    // "guid:flags" of each commit.
    std::vector<std::string> updates;
    int notices = 0;
    bool sharedAlbumWithFiles = false;

private:
    CLiveOption m_options;
    std::vector<CLiveAlbumObject*> m_albums;
};

} // namespace tulk::test
