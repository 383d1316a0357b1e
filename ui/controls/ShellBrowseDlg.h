#pragma once

#include "ui/controls/VadroDlg.h"

#include <functional>
#include <string>

class CLiveOption;
class CShellTreeCtrl;
class QTreeWidgetItem;

// Lets the member pick a folder from the file-system tree, optionally
// making a new folder in the selected one. The folder picked last is kept
// in the profile's "LastShellBrowsedFolder" and offered when the caller
// gives no start folder.
class CShellBrowseDlg : public CVadroDlg {
public:
    // Asks for a new folder below `parent`, makes it and answers its path;
    // false when the member cancels. The default is the new folder dialog.
    using NewFolderPrompt = std::function<bool(QWidget* owner, const QString& parent, QString& created)>;

    // `settings` is the profile's option store (may be null: nothing is remembered).
    CShellBrowseDlg(const QString& startFolder, QWidget* parent, CLiveOption* settings = nullptr);
    ~CShellBrowseDlg() override;

    void SetAllowNewFolder(bool allow) { m_allowNewFolder = allow; }
    void SetNewFolderPrompt(NewFolderPrompt prompt) { m_prompt = std::move(prompt); }
    const QString& GetPath() const { return m_path; }
    std::string GetPathStd() const { return m_path.toStdString(); }
    CShellTreeCtrl* Tree() const { return m_tree; }

    static constexpr int kTemplateId = 5142;
    static constexpr int kTreeId = 4182;
    static constexpr int kNewFolderId = 4;
    static constexpr const char* kLastFolderOption = "LastShellBrowsedFolder";

    // Whether a uniquely named folder can be made and removed in the folder.
    static bool IsFolderWritable(const QString& folder);

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnSelectionChanged(QTreeWidgetItem* item);
    void OnNewFolder();
    void OnOk();
    QString LastFolder() const;

    CShellTreeCtrl* m_tree = nullptr;
    CLiveOption* m_settings;
    QString m_path;
    bool m_allowNewFolder = false;
    NewFolderPrompt m_prompt;
};
