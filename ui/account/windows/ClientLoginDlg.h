#pragma once

#include "ui/controls/VadroDlg.h"

class CLiveOption;
class QKeyEvent;

// Asks for the password of the account this session runs under (the user
// name is the account's and cannot be changed here) and whether to sign in
// automatically next time. "Sign In!" keeps both in the per-user settings
// (unflushed) and answers IDOK; the caller then starts the sign-in. The
// account link answers kSwitchAccount.
class CClientLoginDlg : public CVadroDlg {
public:
    CClientLoginDlg(CLiveOption& userSettings, QWidget* parent);

    static constexpr int kTemplateId = 5112;
    static constexpr int kSwitchAccount = 200;
    static constexpr int kUserNameId = 4076;
    static constexpr int kPasswordId = 4068;
    static constexpr int kAutoLoginId = 4013;
    static constexpr int kSignInId = 4025;
    static constexpr int kOtherAccountLinkId = 4109;
    static constexpr int kLostPasswordLinkId = 12174;

    // The "Sign In!" button and the Enter key.
    void OnSignIn();

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CLiveOption& m_settings;
};
