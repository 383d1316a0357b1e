#pragma once

#include "ui/controls/VadroDlg.h"

// A question with two answers: button A ends the dialog with IDYES (6),
// button B with IDNO (7). The dialog grows to fit the question.
class CAOrBDlg : public CVadroDlg {
public:
    // Texts from the string table; no parent and no banner.
    CAOrBDlg(unsigned messageId, unsigned buttonAId, unsigned buttonBId, int templateId);

    const QString& MessageText() const { return m_message; }
    // How much the question made the dialog grow.
    int GrowthX() const { return m_dx; }
    int GrowthY() const { return m_dy; }

protected:
    bool OnInitDialog() override;

private:
    QString m_message;
    QString m_buttonA;
    QString m_buttonB;
    int m_dx = 0;
    int m_dy = 0;
};
