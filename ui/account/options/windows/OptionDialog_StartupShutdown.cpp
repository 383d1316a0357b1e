/*
 * Defines the page's control template and option bindings, and wires up the Reset button. The
 * constructor registers the template, then hands its id and the binding table to the base page, so
 * the three check boxes need no load or save code here. Reset bypasses that path and runs the
 * callback on the click itself.
 */
#include "ui/account/options/windows/OptionDialog_StartupShutdown.h"

#include "ui/account/windows/AccountEdits.h"
#include "ui/controls/DialogTemplate.h"

#include <utility>

namespace startup_page {

using D = COptionDialog_StartupShutdown;

const OptionBinding kBindings[] = {{"StartWithWindows", OptionBinding::kCheck, D::kStartWithSystemId},
                                   {"AutoLogin", OptionBinding::kCheck, D::kAutoLoginId},
                                   {"ExitToTray", OptionBinding::kCheck, D::kExitToTrayId},
                                   {}};

int TemplateId()
{
    // The static's initializer runs once, for the first page made, and later pages reuse the
    // registered template. The constructor calls this in its base-class initializer, so the
    // template exists before COptionDialog receives its id.
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate(
            {D::kTemplateId, "Startup and Shutdown", 260, 150,
             {{11049, K::GroupBox, "Startup", 7, 7, 246, 54},
              {D::kStartWithSystemId, K::CheckBox, "Start Project Tulk when &Windows starts", 16, 20, 228, 12},
              {D::kAutoLoginId, K::CheckBox, "&Automatically connect to Project Tulk Network", 16, 38, 228, 12},
              {11050, K::GroupBox, "Shutdown", 7, 68, 246, 34},
              {D::kExitToTrayId, K::CheckBox, "Leave Project Tulk running in the System &Tray", 16, 82, 228, 12},
              {11051, K::GroupBox, "Warnings", 7, 108, 246, 36},
              {IDC_STATIC, K::Static, "Show every warning again:", 16, 124, 150, 10},
              {D::kResetId, K::OwnerDrawButton, "&Reset", 194, 120, 50, 16}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

} // namespace startup_page

COptionDialog_StartupShutdown::COptionDialog_StartupShutdown(CLiveOption& options,
                                                             std::function<void()> resetWarnings)
    : COptionDialog(startup_page::TemplateId(), startup_page::kBindings, options),
      m_resetWarnings(std::move(resetWarnings))
{
    // The test matters because calling an empty std::function throws std::bad_function_call;
    // without a callback the click does nothing.
    OnCommandId(kResetId, [this] {
        if (m_resetWarnings)
            m_resetWarnings();
    });
}

void COptionDialog_StartupShutdown::PreparePage()
{
    TellWhenAutoSignInAsksAtStart(*this, kAutoLoginId);
}
