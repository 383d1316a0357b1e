#pragma once

#include "ui/controls/KeyedMessageDlg.h"

// An information box with OK and, with a key, "Do not show this message
// again", which ticked on OK stores 0 under the key.
class COkDlg : public CKeyedMessageDlg {
public:
    COkDlg(const QString& message, const char* key, QWidget* parent, CLiveOption* settings, bool initiallyChecked);

    static constexpr int kTemplateId = 5172;
    static constexpr int kCheckId = 4195;
};
