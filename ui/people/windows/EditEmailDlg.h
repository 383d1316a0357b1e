#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

// "Email Address": one stored name and address entered or edited. OK is
// enabled while the address is not empty and ends the dialog only for a
// valid address (the member is told otherwise).
class CEditEmailDlg : public CVadroDlg {
public:
    explicit CEditEmailDlg(QWidget* parent);

    void SetValues(const std::string& name, const std::string& address);
    void GetValues(std::string& name, std::string& address) const;

    static constexpr int kTemplateId = 14118;
    static constexpr int IDC_NAME = 12175;
    static constexpr int IDC_ADDRESS = 4065;

protected:
    bool OnInitDialog() override;

private:
    void OnOK();

    std::string m_name;
    std::string m_address;
};
