#pragma once

#include "ui/controls/VadroDlg.h"

class CLiveOption;

// "Add albums wizard": one album from chosen files, or instant albums by a
// folder scan. A choice stores the expert-mode box in "HideAddWizard".
class CAddWizDlg : public CVadroDlg {
public:
    CAddWizDlg(QWidget* parent, CLiveOption* settings);
    // 12482 (one album), 12483 (scan), or IDCANCEL when cancelled.
    int GetChoice() const { return m_choice; }

protected:
    bool OnInitDialog() override;

private:
    void Choose(int id);

    CLiveOption* m_settings;
    int m_choice;
};
