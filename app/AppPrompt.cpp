/*
 * Shows the program's messages under one banner and passes the account choice to the free
 * function, giving it a callback that creates a new account.
 */
#include "app/AppPrompt.h"

#include "netcore/VadroNetCore.h"
#include "ui/account/windows/ChooseUserProfile.h"
#include "ui/account/windows/NewAccountFlow.h"
#include "ui/controls/MessageDlg.h"

namespace {
constexpr int kBannerBitmap = 16049;
}

void CAppPrompt::ShowMessage(unsigned stringId)
{
    (void)ShowMessageDlg(stringId, kBannerBitmap);
}

void CAppPrompt::ShowMessageText(const std::string& text)
{
    (void)ShowMessageDlgText(text, kBannerBitmap);
}

bool CAppPrompt::ChooseUserProfile(std::string& clientGuid, bool forced)
{
    // Before Attach the answer is the same as for a cancelled choice.
    if (m_globalSettings == nullptr)
        return false;
    CLiveOption& global = *m_globalSettings;
    // The core is fetched only when the callback runs.
    return ::ChooseUserProfile(clientGuid, forced, global, [this, &global](std::string& guid) {
        return RunNewAccountFlow(guid, global, m_cores.Core());
    });
}
