/*
 * Forwards both calls to the global functions of the same names, asking the core source for its
 * core at each call.
 */
#include "ui/account/options/windows/OptionsDialogs.h"

#include "app/services/NetworkCoreSource.h"
#include "ui/account/options/windows/ShowOptionsDialog.h"

int COptionsDialogs::ShowOptionsDialog(unsigned startPage, unsigned pageMask, QWidget* parent)
{
    return ::ShowOptionsDialog(startPage, pageMask, m_cores.Core(), parent);
}

bool COptionsDialogs::ShowProfileOptions(QWidget* parent)
{
    return ::ShowProfileOptions(parent);
}
