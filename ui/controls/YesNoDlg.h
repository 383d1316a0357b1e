#pragma once

#include "ui/controls/AOrBDlg.h"

// A yes/no question from the string table: "Yes" ends with IDYES, "No",
// Escape and closing with IDNO. No parent, no key.
class CYesNoDlg : public CAOrBDlg {
public:
    explicit CYesNoDlg(unsigned messageId);

    void reject() override;
};
