#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>
#include <vector>

// Offers the names the server suggests for a taken one: at most four, each
// a radio button, and one more to type a different name. IDOK or IDCANCEL.
class CSuggestNameDlg : public CVadroDlg {
public:
    CSuggestNameDlg(const std::vector<std::string>& names, QWidget* parent);

    // The chosen name; empty when the member will type a new one.
    const std::string& GetChosenName() const { return m_chosen; }
    // Radio k (1 to 5), as a click on it.
    void Choose(int k);

    static constexpr int kTemplateId = 14149;
    static constexpr int kMaxNames = 4;
    static constexpr int kRadioIds[kMaxNames + 1] = {4143, 12132, 12134, 12135, 12137};

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    std::vector<std::string> m_names;
    std::string m_chosen;
};
