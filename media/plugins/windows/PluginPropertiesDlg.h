#pragma once

#include "ui/controls/VadroDlg.h"

#include <cstdint>

class CLiveOption;
class CVadroListCtrl;
class PluginManager;

// "Plugin Settings": the loaded image plug-ins with their state, and each
// plug-in's own settings window, whose answer is kept in the option store
// under the plug-in's title.
class CPluginPropertiesDlg : public CVadroDlg {
public:
    CPluginPropertiesDlg(PluginManager& plugins, CLiveOption& options, QWidget* parent);

    CVadroListCtrl* GetList() const { return m_list; }
    // The selected row's plug-in handle, or 0.
    std::uint32_t GetSelectedHandle() const;
    // Opens the selected plug-in's settings window.
    void ShowSettings();

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    bool CanShowSettings() const;

    PluginManager& m_plugins;
    CLiveOption& m_options;
    CVadroListCtrl* m_list = nullptr;
};
