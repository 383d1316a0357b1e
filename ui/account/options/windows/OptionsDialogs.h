#pragma once

#include "app/services/OptionsDialogs.h"

// The application's IOptionsDialogs: the options dialog itself.
class COptionsDialogs : public IOptionsDialogs {
public:
    int ShowOptionsDialog(unsigned startPage, unsigned pageMask, QWidget* parent) override;
    bool ShowProfileOptions(QWidget* parent) override;
};
