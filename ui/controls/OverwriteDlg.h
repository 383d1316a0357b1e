#pragma once

#include "ui/controls/KeyedMessageDlg.h"

// Whether files that exist in the destination are overwritten: Yes, No
// (leave them) or Cancel (do nothing).
class COverwriteDlg : public CKeyedMessageDlg {
public:
    explicit COverwriteDlg(QWidget* parent);

    static constexpr int kTemplateId = 5173;
};
