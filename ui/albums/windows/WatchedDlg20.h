#pragma once

#include "ui/controls/VadroDlg.h"

class CLiveOption;

// "Watched folders": the disk folders whose new files go to top-level albums
// of the same name, and whether those albums may hold adult content. OK
// rewrites the list as it stands and makes sure every folder has its album;
// closing the dialog otherwise changes nothing. Making the program watch the
// new list is the caller's, after OK.
class CWatchedDlg20 : public CVadroDlg {
public:
    CWatchedDlg20(QWidget* parent, CLiveOption& settings);

    // After OK: whether an album was made for one of the folders.
    bool AlbumCreated() const { return m_albumCreated; }

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnOk();

    CLiveOption& m_settings;
    bool m_private = true;
    bool m_offline = false;
    bool m_albumCreated = false;
};
