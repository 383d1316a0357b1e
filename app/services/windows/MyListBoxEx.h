#pragma once

#include "ui/controls/CtlColor.h"
#include "ui/controls/ListSelectBox.h"

#include <string>
#include <vector>

// A selection list of folders: its browse button picks a folder with the
// folder chooser (new folders allowed) and puts it into the in-place editor
// for the member to confirm.
class CMyListBoxEx : public CListSelectBox, public ICtlColorOwner {
public:
    explicit CMyListBoxEx(const UiTheme& theme, QWidget* parent = nullptr);

    void OnAddItem(int index) override;
    // The browse button sits on white, as the list's rows do.
    std::optional<QBrush> OnCtlColorButton(QWidget& button) override;
    // The folders, trimmed, top to bottom; empty lines left out.
    std::vector<std::string> Lines() const;
};
