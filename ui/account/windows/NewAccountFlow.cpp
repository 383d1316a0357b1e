#include "ui/account/windows/NewAccountFlow.h"

#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/account/LocalAccounts.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/CreateAccountProgressDlg.h"
#include "ui/account/windows/GuestRegisterDlg.h"
#include "ui/account/windows/SignInExistingDlg.h"
#include "ui/account/windows/SuggestNameDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"

#include <QDialog>
#include <QString>

namespace {

bool Cancelled(int result)
{
    return result == IDCANCEL || result == QDialog::Rejected;
}

// The account the member gets from the server, or one without a GUID when
// there is none.
AccountRecord AskForAccount(CLiveOption& globalSettings, INetworkDirectoryFetcher* directory)
{
    AccountRecord record;
    for (;;) {
        // A fresh form each time: its password fields start empty.
        CGuestRegisterDlg form(globalSettings, nullptr);
        form.SetAccount(record);
        const int answer = RunModal(form);
        if (Cancelled(answer))
            return {};
        if (answer == CGuestRegisterDlg::kSignInExisting) {
            CSignInExistingDlg existing(directory, nullptr);
            if (RunModal(existing) == IDOK) {
                (void)existing.GetAccount(record);
                return record;
            }
            continue;
        }
        if (answer != IDOK)
            continue;
        (void)form.GetAccount(record);
        CCreateAccountProgressDlg progress(record, directory, nullptr);
        const int created = RunModal(progress);
        if (created == IDOK) {
            (void)progress.GetAccount(record);
            return record;
        }
        if (created == CCreateAccountProgressDlg::kNameTaken) {
            CSuggestNameDlg suggestions(progress.GetSuggestedNames(), nullptr);
            // Cancel here backs out of the choice only: the form comes back
            // with what the member typed, the taken name included.
            if (RunModal(suggestions) == IDOK)
                record.Username = suggestions.GetChosenName(); // empty: the member types another
        }
    }
}

} // namespace

bool RunNewAccountFlow(std::string& clientGuid, CLiveOption& globalSettings, INetworkDirectoryFetcher* directory)
{
    const AccountRecord record = AskForAccount(globalSettings, directory);
    if (record.ClientGUID.empty())
        return false;
    // The one place where the new account's password is kept.
    bool passwordKept = false;
    if (!SaveAccountRecord(record, &passwordKept)) {
        std::string text;
        if (LoadFormatString(text, IDS_ACCOUNT_NOT_SAVED, record.Username.c_str()))
            (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER);
        return false;
    }
    // The account starts, but the member learns that the password will be
    // asked for again.
    if (!passwordKept)
        ShowPasswordNotKept(record.Username);
    // The account's key is named by the GUID in upper case.
    clientGuid = QString::fromStdString(record.ClientGUID).toUpper().toStdString();
    return true;
}
