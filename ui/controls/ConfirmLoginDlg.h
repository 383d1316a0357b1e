#pragma once

#include "ui/controls/VadroDlg.h"

// Tells a member who is offline that sharing, contacts and the Inbox need
// the network: "Sign In" answers IDOK (the caller starts a sign-in),
// "Cancel" IDCANCEL.
class CConfirmLoginDlg : public CVadroDlg {
public:
    explicit CConfirmLoginDlg(QWidget* parent);
    // Cancel, Escape and closing answer IDCANCEL.
    void reject() override;

    static constexpr int kTemplateId = 14126;

protected:
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
};
