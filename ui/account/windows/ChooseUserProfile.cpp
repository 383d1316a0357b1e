/*
 * Decides which account the program starts with and hands back its GUID. ChooseUserAccount makes
 * the decision and reaches the user only through the two callbacks in AccountChoiceFlows.
 * ChooseUserProfile supplies them, with CAccountMgmtDlg as the account dialog, and takes the root
 * key from the string table.
 */
#include "ui/account/windows/ChooseUserProfile.h"

#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "ui/account/LocalAccounts.h"
#include "ui/account/windows/AccountMgmtDlg.h"

#include <algorithm>
#include <vector>

bool ChooseUserAccount(const std::string& rootKey, CLiveOption& globalSettings, bool askAlways,
                       const AccountChoiceFlows& flows, std::string& clientGuid)
{
    const std::vector<std::string> accounts = ListLocalAccounts(rootKey);
    if (!askAlways) {
        std::string defaultUser;
        // The saved default must still be in the list; the GUID of an account that is gone falls
        // through to the choices below.
        if (globalSettings.GetString("DefaultUser", defaultUser) && !defaultUser.empty()
            && std::ranges::find(accounts, defaultUser) != accounts.end()) {
            clientGuid = defaultUser;
            return true;
        }
    }
    // With one account, askAlways true leads to the new-account flow, while false takes that
    // account below. With three, both lead to the dialog.
    if (accounts.empty() || (askAlways && accounts.size() == 1))
        return flows.newAccount(clientGuid);
    if (accounts.size() == 1) {
        clientGuid = accounts.front();
        return true;
    }
    // A new-account flow that fails or is cancelled brings the dialog back instead of ending the
    // choice.
    for (;;) {
        const int result = flows.accountDialog(clientGuid);
        if (result == QDialog::Accepted)
            return true;
        if (result == QDialog::Rejected)
            return false;
        if (result == CAccountMgmtDlg::kNewAccount && flows.newAccount(clientGuid))
            return true;
    }
}

bool ChooseUserProfile(std::string& clientGuid, bool forced, CLiveOption& globalSettings,
                       const std::function<bool(std::string& clientGuid)>& newAccount)
{
    const std::string rootKey = LoadStringResource(IDS_PRODUCT_ROOT_KEY).value_or(std::string());
    AccountChoiceFlows flows;
    flows.newAccount = newAccount;
    // A new dialog is built on each call, so its list is read again after a failed new-account
    // flow.
    flows.accountDialog = [&rootKey, &globalSettings](std::string& guid) {
        CAccountMgmtDlg dialog(rootKey, globalSettings);
        const int result = dialog.exec();
        // Turns an acceptance without a GUID into a cancel, so the caller does not go on with an
        // empty one.
        if (result == QDialog::Accepted && !dialog.GetSelectedGuid(guid))
            return static_cast<int>(QDialog::Rejected);
        return result;
    };
    return ChooseUserAccount(rootKey, globalSettings, forced, flows, clientGuid);
}
