#pragma once

#include "ui/account/windows/AccountServerDlg.h"

class QKeyEvent;

// Adds an account the member already has: the typed name and password are
// checked with the server once the network directory is fetched. IDOK
// with the account's GUID (none when the directory stopped the flow) or
// IDCANCEL; a refusal shows in the status line and the member may retry.
class CSignInExistingDlg : public CAccountServerDlg {
public:
    // `directory` as the base dialog takes it.
    CSignInExistingDlg(INetworkDirectoryFetcher* directory, QWidget* parent);

    // "Sign In" and the Enter key.
    void OnSignIn();

    static constexpr int kTemplateId = 14129;
    static constexpr int kUserNameId = 4076;
    static constexpr int kPasswordId = 4068;
    static constexpr int kLostPasswordLinkId = 12174;
    static constexpr int kSignInId = 12124;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void keyPressEvent(QKeyEvent* event) override;
    void OnFetchOver() override;
    void OnReply(int result, const csm::message* reply) override;

private:
    void SetWaiting(bool waiting);
};
