/*
 * Carries a page kind through a link's pointer-sized callback data and opens that page on a click.
 */
#include "ui/account/windows/WebLinkClick.h"

#include "app/services/WebLinks.h"

#include <cstdint>

void OnWebLinkClicked(CStaticLink& /*link*/, void* pageKind)
{
    OpenWebLink(static_cast<int>(reinterpret_cast<std::intptr_t>(pageKind)));
}

void* WebLinkKindValue(int kind)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(kind));
}
