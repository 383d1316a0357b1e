/*
 * Offers two ways of adding albums and keeps the id of the button chosen. Both buttons go through
 * Choose, which stores the expert box and accepts; a cancel leaves the choice at IDCANCEL and
 * stores nothing. The settings may be null, and the box then starts unchecked and is not
 * remembered.
 */
#include "ui/albums/windows/AddWizDlg.h"

#include "core/settings/LiveOption.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"

#include <QCheckBox>

CAddWizDlg::CAddWizDlg(QWidget* parent, CLiveOption* settings)
    : CVadroDlg(AlbumTemplate(IDD_ADD_WIZARD), parent), m_settings(settings), m_choice(IDCANCEL)
{
    OnCommandId(IDC_ADDWIZ_ONE_ALBUM, [this] { Choose(IDC_ADDWIZ_ONE_ALBUM); });
    OnCommandId(IDC_ADDWIZ_SCAN, [this] { Choose(IDC_ADDWIZ_SCAN); });
}

bool CAddWizDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    std::uint32_t hide = 0;
    if (m_settings != nullptr)
        (void)m_settings->GetDWORD("HideAddWizard", hide);
    qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ADDWIZ_EXPERT))->setChecked(hide != 0);
    return true;
}

void CAddWizDlg::Choose(int id)
{
    if (m_settings != nullptr)
        m_settings->SetDWORD("HideAddWizard",
                             qobject_cast<QCheckBox*>(GetDlgItem(*this, IDC_ADDWIZ_EXPERT))->isChecked() ? 1 : 0,
                             false);
    m_choice = id;
    accept();
}
