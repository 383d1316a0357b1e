#pragma once

#include "app/AppServices.h"

class CLiveOption;

// The program's own prompts: its message dialog and the choice of profile
// (the new-account flow is not part of this program yet, so a start without
// a profile ends quietly with a log line).
class CAppPrompt : public IAppPrompt {
public:
    // `globalSettings` holds "DefaultUser"; profiles are the keys below `productRootKey`.
    void Attach(CLiveOption* globalSettings, std::string productRootKey);

    void ShowMessage(unsigned stringId) override;
    [[nodiscard]] bool ChooseUserProfile(std::string& clientGuid, bool forced) override;

private:
    CLiveOption* m_globalSettings = nullptr;
    std::string m_productRootKey;
};
