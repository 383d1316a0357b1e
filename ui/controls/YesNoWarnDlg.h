#pragma once

#include "ui/controls/KeyedMessageDlg.h"

#include <string>

// A confirmation with "Do not ask or warn me again". The box is bound to a
// DWORD option of the store: 1 while the member wants to be asked, 0 once he
// ticked the box and answered Yes, and then DoModal answers Yes without
// showing anything. Without a key (or store) the box is hidden and nothing
// is kept.
class CYesNoWarnDlg : public CKeyedMessageDlg {
public:
    CYesNoWarnDlg(unsigned messageId, const char* key, QWidget* parent, CLiveOption* settings);
    CYesNoWarnDlg(const std::string& message, const char* key, QWidget* parent, CLiveOption* settings);

    // IDYES or IDNO.
    int DoModal();
    void reject() override;

    static constexpr int kTemplateId = 5152;
    static constexpr int kCheckId = 4189;

protected:
    // Enter answers Yes, Escape No.
    void keyPressEvent(QKeyEvent* event) override;
};
