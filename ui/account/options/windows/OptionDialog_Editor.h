#pragma once

#include "ui/account/options/ExternalEditors.h"
#include "ui/account/options/windows/OptionDialog.h"

#include <set>
#include <string>
#include <vector>

class QTreeWidget;

// "Editors": the external picture editors, one of them the default. Adds,
// changes and removals are kept on the page and written on OK; Cancel
// leaves the editors as they were.
class COptionDialog_Editor : public COptionDialog {
public:
    explicit COptionDialog_Editor(CLiveOption& options);

    static constexpr int kTemplateId = 15015;
    static constexpr int kAddId = 11043;
    static constexpr int kEditId = 11044;
    static constexpr int kRemoveId = 11029;
    static constexpr int kListId = 11015;

    QTreeWidget* GetList() const;
    const std::string& GetDefaultGuid() const { return m_defaultGuid; }

    void SaveControls(int controlId) override;

protected:
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void PreparePage() override;

private:
    void OnAdd();
    void OnEdit();
    void OnRemove();
    // Marks the default in the second column; without one the last editor
    // becomes it, and with no editor there is none.
    void RefreshDefaultColumn();
    void UpdateButtons();
    EditorEntry* FindEntry(const std::string& guid);
    std::string SelectedGuid() const;

    std::vector<EditorEntry> m_editors;
    std::set<std::string> m_added;
    std::set<std::string> m_changed;
    std::set<std::string> m_removed;
    std::string m_defaultGuid;
};
