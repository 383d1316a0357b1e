#pragma once

#include "ui/controls/VadroDlg.h"

class QMenu;

// A dialog whose menus have the owner-drawn look: every pop-up it attaches
// gets its command states and the menu style as it opens.
class CVadroMenuDlg : public CVadroDlg {
public:
    CVadroMenuDlg(int templateId, QWidget* parent, unsigned bannerTextId, int bannerBitmapId);

    // Runs the command updates and prepares the look whenever the pop-up opens.
    void AttachPopup(QMenu& popup);

protected:
    bool OnInitDialog() override;
};
