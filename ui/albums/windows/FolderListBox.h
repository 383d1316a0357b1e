#pragma once

#include <QListWidget>

#include <string>
#include <vector>

// A list of folder paths the member edits in place: new lines start empty
// and in the editor, the selected line can be deleted.
class CFolderListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

    void AddLine(const std::string& text);
    // An empty line at the end, selected and open for typing.
    void StartNewLine();
    void DeleteSelectedLine();
    // Every line trimmed, empty ones left out, top to bottom.
    std::vector<std::string> Lines() const;
};
