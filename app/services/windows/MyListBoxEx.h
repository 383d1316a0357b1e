#pragma once

#include "ui/controls/ListSelectBox.h"

#include <functional>
#include <string>
#include <vector>

// A selection list of folders: its browse button picks a folder with the
// folder chooser (new folders allowed) and puts it into the in-place editor
// for the member to confirm.
class CMyListBoxEx : public CListSelectBox {
public:
    // Runs the chooser; true with the folder picked.
    using FolderChooser = std::function<bool(QWidget* owner, QString& folder)>;

    explicit CMyListBoxEx(QWidget* parent = nullptr);

    void SetFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }
    void OnAddItem(int index) override;
    // The folders, trimmed, top to bottom; empty lines left out.
    std::vector<std::string> Lines() const;

private:
    FolderChooser m_chooser;
};
