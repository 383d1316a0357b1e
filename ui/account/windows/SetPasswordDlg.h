#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

class CLiveOption;

// Sets the password that guards the adult-content setting: the existing one
// (disabled when there is none), then the new one twice. OK checks the
// existing one against the settings' digest (core/settings/AdultPassword)
// and stays open on a mismatch; after IDOK the caller stores
// GetNewPassword() through StoreAdultPassword.
class CSetPasswordDlg : public CVadroDlg {
public:
    CSetPasswordDlg(CLiveOption& userSettings, QWidget* parent);

    const std::string& GetNewPassword() const { return m_newPassword; }

    static constexpr int kTemplateId = 15012;
    static constexpr int kExistingId = 11055;
    static constexpr int kNewId = 11005;
    static constexpr int kConfirmId = 11006;

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    CLiveOption& m_settings;
    std::string m_newPassword;
};
