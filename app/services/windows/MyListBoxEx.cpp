/*
 * Lets the user fill a list of folders by picking them, passing the chooser's path to the in-place
 * editor and reading the finished rows back as strings.
 */
#include "app/services/windows/MyListBoxEx.h"

#include "app/services/ServiceSettings.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/VadroButton.h"

CMyListBoxEx::CMyListBoxEx(const UiTheme& theme, QWidget* parent) : CListSelectBox(theme, parent)
{
    SetEditStyle(kBrowseButton);
}

void CMyListBoxEx::OnAddItem(int)
{
    // The editor (when it shows) takes the folder and the focus; the member
    // confirms the entry there.
    CShellBrowseDlg chooser(QString(), this, GetUserServiceSettings());
    chooser.SetAllowNewFolder(true);
    // Cancelling the chooser leaves the editor's text as it was.
    if (RunModal(chooser) == IDOK)
        SetEditText(chooser.GetPath());
}

std::optional<QBrush> CMyListBoxEx::OnCtlColorButton(QWidget& button)
{
    if (dynamic_cast<CVadroButton*>(&button) == nullptr)
        return std::nullopt;
    return QBrush(Qt::white);
}

std::vector<std::string> CMyListBoxEx::Lines() const
{
    std::vector<std::string> lines;
    for (int row = 0; row < count(); ++row) {
        // Trimming comes before the empty test, so a row of blanks is dropped too; an index into
        // the result may therefore differ from the row number.
        std::string line = item(row)->text().trimmed().toStdString();
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}
