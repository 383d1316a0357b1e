#pragma once

#include "ui/controls/VadroDlg.h"

class CT_AlbumInfo;

// "Album Properties": a contact's album's name, description, download and
// adult flags, read only. The adult flag is the album's own.
class CAlbumPropertiesBasicDlg : public CVadroDlg {
public:
    // The record stays the caller's and must outlive the dialog.
    CAlbumPropertiesBasicDlg(const CT_AlbumInfo& album, QWidget* parent);

protected:
    bool OnInitDialog() override;

private:
    const CT_AlbumInfo& m_album;
};
