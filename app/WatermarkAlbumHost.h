#pragma once

#include "imaging/watermarks/WatermarkAlbumHost.h"

#include <string>
#include <vector>

class CLiveOption;

// The session's side of the watermark manager: the settings with the default
// watermarks and the user's own albums, read from and written to the
// database. Each album handed out is a free-standing copy of its row, so
// that an edit reaches the row only through UpdateAlbum.
class CWatermarkAlbumHost : public IWatermarkAlbumHost {
public:
    CWatermarkAlbumHost(CLiveOption& options, std::string userGuid, std::string machineGuid);

    CLiveOption& Options() override { return m_options; }
    CLiveAlbumObject* FindAlbum(const std::string& albumGuid) override;
    void GetAlbums(std::vector<CLiveAlbumObject*>& out) override;
    void UpdateAlbum(CLiveAlbumObject* album, int flags) override;
    // "AlbumUpdate" to every online contact, while signed in.
    void NotifyContactsIfOnline() override;
    bool HasSharedAlbumWithFiles() override;

private:
    CLiveOption& m_options;
    std::string m_userGuid;
    std::string m_machineGuid;
};
