#pragma once

#include "ui/controls/VadroDlg.h"

#include <functional>
#include <optional>
#include <string>

class CLiveOption;
class CT_Editor;

// "Photo Editor": adds an external picture editor (no record) or changes one
// (its record): a name, the program's location chosen with "Browse...", and
// whether it is the default. After OK, GetName, GetPath and IsDefault give
// what was entered; nothing is checked.
class CModifyEditorDlg : public CVadroDlg {
public:
    CModifyEditorDlg(CLiveOption& userSettings, QWidget* parent, bool defaultTicked, bool defaultMayChange,
                     const CT_Editor* record);

    static constexpr int kTemplateId = 15016;
    static constexpr int kFrameId = 11049;
    static constexpr int kNameId = 11005;
    static constexpr int kLocationId = 11004;
    static constexpr int kBrowseId = 11046;
    static constexpr int kDefaultId = 11048;

    const std::string& GetName() const { return m_name; }
    const std::string& GetPath() const { return m_path; }
    bool IsDefault() const { return m_default; }

    // Asks for a program starting in a folder: its path, or nothing when
    // cancelled. The default is the program's file dialog; tests set their own.
    using ProgramChooser = std::function<std::optional<std::string>(QWidget* parent, const std::string& folder)>;
    static ProgramChooser SetProgramChooser(ProgramChooser chooser);

protected:
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    bool OnInitDialog() override;
    void accept() override;

private:
    void OnBrowse();

    CLiveOption& m_settings;
    std::string m_name;
    std::string m_path;
    bool m_default;
    const bool m_defaultMayChange;
};
