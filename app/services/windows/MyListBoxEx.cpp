#include "app/services/windows/MyListBoxEx.h"

#include "app/services/ServiceSettings.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ShellBrowseDlg.h"

namespace {

bool ChooseFolder(QWidget* owner, QString& folder)
{
    CShellBrowseDlg chooser(QString(), owner, GetUserServiceSettings());
    chooser.SetAllowNewFolder(true);
    if (chooser.exec() != IDOK)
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
