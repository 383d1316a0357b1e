#pragma once

#include "ui/controls/VadroDlg.h"

class CLiveOption;

// "Scanning Options": which media types a folder scan takes, the smallest
// picture it takes, and the folders it leaves out. OK saves them all;
// Cancel changes nothing.
class CScanAlbumExtOptionsDlg : public CVadroDlg {
public:
    CScanAlbumExtOptionsDlg(QWidget* parent, CLiveOption& settings);

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnOk();

    CLiveOption& m_settings;
};
