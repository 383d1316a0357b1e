#pragma once

#include "ui/controls/VadroDlg.h"

class CLiveOption;

// Asks for the password that guards the adult-content setting: IDOK only
// when the typed text is the password (core/settings/AdultPassword); a wrong
// one says so and may be tried again, Cancel answers IDCANCEL.
class CEnterPasswordDlg : public CVadroDlg {
public:
    CEnterPasswordDlg(CLiveOption& userSettings, QWidget* parent);

    static constexpr int kTemplateId = 15013;
    static constexpr int kPasswordId = 11032;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    CLiveOption& m_settings;
};
