#pragma once

#include "ui/controls/VadroDlg.h"

class CLiveOption;

// "Media types": which kinds browsing and scanning show, kept in
// "DoScanImage", "DoScanVideo" and "DoScanAudio" on OK (all three may be off).
class CChooseTypeDlg : public CVadroDlg {
public:
    CChooseTypeDlg(QWidget* parent, CLiveOption* settings);

protected:
    bool OnInitDialog() override;

private:
    CLiveOption* m_settings;
};
