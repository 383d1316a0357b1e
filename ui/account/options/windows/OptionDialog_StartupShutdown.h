#pragma once

#include "ui/account/options/windows/OptionDialog.h"

#include <functional>

// "Startup and Shutdown": starting with the system, signing in and staying in
// the tray; "Reset" brings back every warning at once, whatever OK or Cancel
// does afterwards.
class COptionDialog_StartupShutdown : public COptionDialog {
public:
    // `resetWarnings` restores the warning options to their defaults.
    COptionDialog_StartupShutdown(CLiveOption& options, std::function<void()> resetWarnings);

    static constexpr int kTemplateId = 15010;
    static constexpr int kStartWithSystemId = 11022;
    static constexpr int kAutoLoginId = 11023;
    static constexpr int kExitToTrayId = 11024;
    static constexpr int kResetId = 11003;

protected:
    void PreparePage() override;

private:
    std::function<void()> m_resetWarnings;
};
