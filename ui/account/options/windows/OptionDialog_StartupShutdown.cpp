#include "ui/account/options/windows/OptionDialog_StartupShutdown.h"

#include "ui/controls/DialogTemplate.h"

#include <utility>

namespace {

using StartupPage = COptionDialog_StartupShutdown;

const OptionBinding kStartupPageBindings[] = {{"StartWithWindows", OptionBinding::kCheck, StartupPage::kStartWithSystemId},
                                   {"AutoLogin", OptionBinding::kCheck, StartupPage::kAutoLoginId},
                                   {"ExitToTray", OptionBinding::kCheck, StartupPage::kExitToTrayId},
                                   {}};

int StartupPageTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {StartupPage::kTemplateId, "Startup and Shutdown", 260, 150,
             {{11049, K::GroupBox, "Startup", 7, 7, 246, 54},
              {StartupPage::kStartWithSystemId, K::CheckBox, "Start Project Tulk when &Windows starts", 16, 20, 228, 12},
              {StartupPage::kAutoLoginId, K::CheckBox, "&Automatically connect to Project Tulk Network", 16, 38, 228, 12},
              {11050, K::GroupBox, "Shutdown", 7, 68, 246, 34},
              {StartupPage::kExitToTrayId, K::CheckBox, "Leave Project Tulk running in the System &Tray", 16, 82, 228, 12},
              {11051, K::GroupBox, "Warnings", 7, 108, 246, 36},
              {IDC_STATIC, K::Static, "Show every warning again:", 16, 124, 150, 10},
              {StartupPage::kResetId, K::OwnerDrawButton, "&Reset", 194, 120, 50, 16}}});
        return true;
    }();
    return registered ? StartupPage::kTemplateId : 0;
}

} // namespace

COptionDialog_StartupShutdown::COptionDialog_StartupShutdown(CLiveOption& options,
                                                             std::function<void()> resetWarnings)
    : COptionDialog(StartupPageTemplateId(), kStartupPageBindings, options), m_resetWarnings(std::move(resetWarnings))
{
    OnCommandId(kResetId, [this] {
        if (m_resetWarnings)
            m_resetWarnings();
    });
}
