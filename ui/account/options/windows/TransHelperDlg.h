#pragma once

#include "ui/controls/VadroDlg.h"

class CLiveOption;

// "Preparing media files": the notice the main frame shows when transcoding
// starts. While the connection speed was never asked nor set it also asks for
// it (template 16037, else 16032). OK stores the answers at once; Escape
// stores nothing.
class CTransHelperDlg : public CVadroDlg {
public:
    CTransHelperDlg(CLiveOption& userSettings, QWidget* parent);

    static constexpr int kAskingTemplateId = 16037;
    static constexpr int kTemplateId = 16032;
    static constexpr int kPictureFrameId = 4085;
    static constexpr int kSpeedFrameId = 4086;
    static constexpr int kSpeedListId = 12471;
    static constexpr int kDoNotShowId = 4189;

    bool AsksForSpeed() const { return m_asking; }

protected:
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    bool OnInitDialog() override;
    void accept() override;

private:
    CTransHelperDlg(CLiveOption& userSettings, bool asking, QWidget* parent);

    CLiveOption& m_settings;
    const bool m_asking;
};
