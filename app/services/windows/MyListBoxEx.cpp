#include "app/services/windows/MyListBoxEx.h"

#include "app/services/ServiceSettings.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ShellBrowseDlg.h"

namespace {

bool ChooseFolder(QWidget* owner, QString& folder)
{
    CShellBrowseDlg chooser(QString(), owner, GetUserServiceSettings());
    chooser.SetAllowNewFolder(true);
    if (RunModal(chooser) != IDOK)
        return false;
    folder = chooser.GetPath();
    return true;
}

} // namespace

CMyListBoxEx::CMyListBoxEx(QWidget* parent) : CListSelectBox(parent), m_chooser(&ChooseFolder)
{
    SetEditStyle(kBrowseButton);
}

void CMyListBoxEx::OnAddItem(int)
{
    // The editor (when it shows) takes the folder and the focus; the member
    // confirms the entry there.
    QString folder;
    if (m_chooser && m_chooser(this, folder))
        SetEditText(folder);
}

std::vector<std::string> CMyListBoxEx::Lines() const
{
    std::vector<std::string> lines;
    for (int row = 0; row < count(); ++row) {
        std::string line = item(row)->text().trimmed().toStdString();
        if (!line.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}
