#pragma once

#include "ui/account/LocalAccounts.h"
#include "ui/controls/VadroDlg.h"

#include <string>

class CLiveOption;
class QKeyEvent;

// The registration form of a new member: user name, screen name, password
// twice, an optional e-mail address and whether to receive product news.
// It only collects and checks; the new-account flow talks to the server.
// Results: IDOK (create the account), IDCANCEL, kSignInExisting.
class CGuestRegisterDlg : public CVadroDlg {
public:
    // The Global settings name the member who sent the invitation, if any.
    CGuestRegisterDlg(CLiveOption& globalSettings, QWidget* parent);

    // Fills the name, screen name and e-mail fields (the password fields
    // always start empty).
    void SetAccount(const AccountRecord& record);
    // The form's values, the user name lower-cased; always true.
    bool GetAccount(AccountRecord& record) const;

    // "Create a New Project Tulk Account" and the Enter key.
    void OnCreate();

    static constexpr int kTemplateId = 5125;
    static constexpr int kSignInExisting = 100;
    static constexpr int kHeaderId = 12151;
    static constexpr int kUserNameId = 4076;
    static constexpr int kScreenNameId = 4062;
    static constexpr int kPasswordId = 4068;
    static constexpr int kConfirmId = 4069;
    static constexpr int kEmailId = 4065;
    static constexpr int kPolicyLinkId = 12147;
    static constexpr int kNewsId = 12485;
    static constexpr int kCreateId = 4027;
    static constexpr int kExistingLinkId = 12133;
    static constexpr int kHowItWorksId = 4030;
    static constexpr int kBenefitsId = 4034;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowPolicy();
    // The introductory movie whose address is the given string.
    void ShowMovie(unsigned urlId);

    CLiveOption& m_global;
    AccountRecord m_account;
};
