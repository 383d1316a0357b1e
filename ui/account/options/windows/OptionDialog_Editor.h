#pragma once

#include "ui/account/options/windows/OptionDialog.h"

#include <memory>
#include <set>
#include <string>

class CLiveCollection;
class CSelfManagedCollection;
class CT_Editor;
class QTreeWidget;

// "Editors": the external picture editors, one of them the default. Adds,
// changes and removals are kept on the page and written on OK; Cancel
// leaves the editors as they were.
class COptionDialog_Editor : public COptionDialog {
public:
    explicit COptionDialog_Editor(CLiveOption& options);
    ~COptionDialog_Editor() override;

    static constexpr int kTemplateId = 15015;
    static constexpr int kAddId = 11043;
    static constexpr int kEditId = 11044;
    static constexpr int kRemoveId = 11029;
    static constexpr int kListId = 11015;

    QTreeWidget* GetList() const;
    // The page's editors, one editor object per line of the list; null
    // before the page is prepared.
    CLiveCollection* GetEditors() const;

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
    CT_Editor* FindEditor(const std::string& guid) const;
    std::string SelectedGuid() const;

    std::unique_ptr<CSelfManagedCollection> m_editors;
    std::set<std::string> m_added;
    std::set<std::string> m_changed;
    std::set<std::string> m_removed;
    std::string m_defaultGuid;
};
