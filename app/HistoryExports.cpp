/*
 * Gives a host C functions that open the history dialogs through the current IFrameServices, and
 * do nothing when there is none.
 */
#include "app/HistoryExports.h"

#include "app/FrameServices.h"
#include "core/runtime/CurrentInstance.h"

// Keeps the symbol exported even when the build hides symbols by default.
#define TULK_EXPORT __attribute__((visibility("default")))

extern "C" {

TULK_EXPORT void _AlbumHistory()
{
    if (IFrameServices* const services = CurrentInstance<IFrameServices>::Get())
        (void)services->AlbumHistory();
}

// Kept for hosts that call it; contacts have no history window.
TULK_EXPORT void _ContactHistory() {}

TULK_EXPORT void _ImageHistory()
{
    if (IFrameServices* const services = CurrentInstance<IFrameServices>::Get())
        (void)services->FileHistory();
}

TULK_EXPORT void _InviteHistory()
{
    if (IFrameServices* const services = CurrentInstance<IFrameServices>::Get())
        (void)services->InviteHistory();
}

} // extern "C"
