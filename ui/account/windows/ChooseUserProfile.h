#pragma once

#include <functional>
#include <string>

class CLiveOption;

// The flows the choice of account runs: making or adding an account (sets
// the GUID; false when it failed or was cancelled) and the account dialog
// (QDialog::Accepted with the GUID set, CAccountMgmtDlg::kNewAccount, or
// QDialog::Rejected).
struct AccountChoiceFlows {
    std::function<bool(std::string& clientGuid)> newAccount;
    std::function<int(std::string& clientGuid)> accountDialog;
};

// The account to start: "DefaultUser" when it names a local account and
// `askAlways` is false; with no account (or, asking always, with one) the
// new-account flow; with one, that one; with more, the dialog until it
// gives an answer. False when the user cancelled.
[[nodiscard]] bool ChooseUserAccount(const std::string& rootKey, CLiveOption& globalSettings, bool askAlways,
                                     const AccountChoiceFlows& flows, std::string& clientGuid);

// The program's choice with its own dialog; the new-account flow (which
// lives above this folder's library) is given by the application.
[[nodiscard]] bool ChooseUserProfile(std::string& clientGuid, bool forced, CLiveOption& globalSettings,
                                     const std::function<bool(std::string& clientGuid)>& newAccount);
