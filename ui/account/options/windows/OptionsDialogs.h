#pragma once

#include "app/services/OptionsDialogs.h"

class INetworkCoreSource;

// The application's IOptionsDialogs: the options dialog itself.
class COptionsDialogs : public IOptionsDialogs {
public:
    // The dialog's changes reach the core `cores` runs then; it outlives this.
    explicit COptionsDialogs(const INetworkCoreSource& cores) : m_cores(cores) {}

    int ShowOptionsDialog(unsigned startPage, unsigned pageMask, QWidget* parent) override;
    bool ShowProfileOptions(QWidget* parent) override;

private:
    const INetworkCoreSource& m_cores;
};
