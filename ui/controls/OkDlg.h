#pragma once

#include "ui/controls/KeyedMessageDlg.h"

// An information box with OK and, with a key, "Do not show this message
// again", which ticked on OK stores 0 under the key.
class COkDlg : public CKeyedMessageDlg {
public:
    COkDlg(const QString& message, const char* key, QWidget* parent, CLiveOption* settings, bool initiallyChecked);
    COkDlg(unsigned messageId, const char* key, QWidget* parent, CLiveOption* settings, bool initiallyChecked);

    static constexpr int kTemplateId = 5172;
    static constexpr int kCheckId = 4195;
};

// Shows the string-table text in a COkDlg unless the key's option is 0 (a key
// the store does not know shows it); the caller learns nothing of the answer.
void ShowOkDlg(unsigned messageId, const char* key, QWidget* parent, bool initiallyChecked, CLiveOption* settings);
