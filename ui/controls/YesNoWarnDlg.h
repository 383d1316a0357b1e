#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

class CLiveOption;

// A confirmation with "Do not ask or warn me again". The box is bound to a
// DWORD option of the store: 1 while the member wants to be asked, 0 once he
// ticked the box, and then DoModal answers Yes without showing anything.
// Without a key (or store) the box is hidden and nothing is kept.
class CYesNoWarnDlg : public CVadroDlg {
public:
    CYesNoWarnDlg(unsigned messageId, const char* key, QWidget* parent, CLiveOption* settings);
    CYesNoWarnDlg(const std::string& message, const char* key, QWidget* parent, CLiveOption* settings);

    // IDYES or IDNO.
    int DoModal();
    void reject() override;

    static constexpr int kTemplateId = 5152;
    static constexpr int kCheckId = 4189;

protected:
    bool OnInitDialog() override;
    // Enter answers Yes, Escape No.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Answer(int result);

    QString m_message;
    std::string m_key;
    CLiveOption* m_settings;
};
