#include "app/MissingWindows.h"

#include "core/runtime/Log.h"
#include "ui/controls/DialogTemplate.h"

int CMissingWindows::Ask(const char* name)
{
    if (m_asked.insert(name).second)
        PPL_LogPrint(2, "%s is not available in this version", name);
    return IDCANCEL;
}
