#pragma once

#include "app/AppServices.h"

class CLiveOption;

// The program's own prompts: its message dialog and the account choice.
class CAppPrompt : public IAppPrompt {
public:
    // A new account's dialogs ask the server through the core `cores` runs
    // then; it outlives this.
    explicit CAppPrompt(const INetworkCoreSource& cores) : m_cores(cores) {}

    // The store that holds "DefaultUser"; set before the first choice.
    void Attach(CLiveOption& globalSettings) { m_globalSettings = &globalSettings; }

    void ShowMessage(unsigned stringId) override;
    void ShowMessageText(const std::string& text) override;
    [[nodiscard]] bool ChooseUserProfile(std::string& clientGuid, bool forced) override;

private:
    const INetworkCoreSource& m_cores;
    CLiveOption* m_globalSettings = nullptr;
};
