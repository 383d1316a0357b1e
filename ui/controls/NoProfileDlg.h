#pragma once

#include "ui/controls/KeyedMessageDlg.h"

// The member has no profile yet: "Setup Profile..." answers IDYES,
// "Continue" IDNO. It keeps no key.
class CNoProfileDlg : public CKeyedMessageDlg {
public:
    explicit CNoProfileDlg(QWidget* parent);

    static constexpr int kTemplateId = 14119;
    static constexpr int kCheckId = 4189;
};
