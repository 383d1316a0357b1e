#include "app/AppPrompt.h"

#include "app/ProfileChoice.h"
#include "core/LiveOption.h"
#include "core/Log.h"
#include "ui/controls/MessageDlg.h"

#include <QInputDialog>
#include <QStringList>

#include <utility>

namespace {
constexpr int kBannerBitmap = 16049;
}

void CAppPrompt::Attach(CLiveOption* globalSettings, std::string productRootKey)
{
    m_globalSettings = globalSettings;
    m_productRootKey = std::move(productRootKey);
}

void CAppPrompt::ShowMessage(unsigned stringId)
{
    (void)ShowMessageDlg(stringId, kBannerBitmap);
}

bool CAppPrompt::ChooseUserProfile(std::string& clientGuid, bool forced)
{
    std::string defaultUser;
    if (m_globalSettings)
        (void)m_globalSettings->GetString("DefaultUser", defaultUser);
    ProfileChoiceFlows flows;
    flows.newAccount = [](std::string&) {
        PPL_LogPrint(1, "No user profile to start; a new account is made by the account window");
        return false;
    };
    flows.accountDialog = [](const std::vector<std::string>& profiles, std::string& chosen) {
        QStringList items;
        for (const std::string& profile : profiles)
            items.append(QString::fromStdString(profile));
        bool ok = false;
        const QString item = QInputDialog::getItem(nullptr, QStringLiteral("Project Tulk"),
                                                   QStringLiteral("Sign in as:"), items, 0, false, &ok);
        if (!ok)
            return false;
        chosen = item.toStdString();
        return true;
    };
    return ChooseProfile(ListProfileKeys(m_productRootKey), defaultUser, forced, flows, clientGuid);
}
