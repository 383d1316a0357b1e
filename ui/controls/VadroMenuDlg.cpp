/*
 * Turns the menu style on as the dialog starts; each attached pop-up, whenever it is about to
 * show, first goes through OnInitMenuPopup and is then prepared with the dialog's current style
 * setting.
 */
#include "ui/controls/VadroMenuDlg.h"

#include "ui/controls/menus/MenuXP.h"

#include <QMenu>

CVadroMenuDlg::CVadroMenuDlg(int templateId, QWidget* parent, unsigned bannerTextId, int bannerBitmapId)
    : CVadroDlg(templateId, parent, bannerTextId, bannerBitmapId)
{
}

bool CVadroMenuDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    CMenuXP::SetXPStyle(*this, true);
    return true;
}

void CVadroMenuDlg::AttachPopup(QMenu& popup)
{
    connect(&popup, &QMenu::aboutToShow, this, [this, &popup] {
        OnInitMenuPopup(popup);
        CMenuXP::PrepareMenu(this, popup, CMenuXP::HasXPStyle(this), false);
    });
}
