#pragma once

#include "ui/controls/KeyedMessageDlg.h"

// A confirmation with Yes, No and Cancel and, with a key, "Do not ask or
// warn me again" (stored on Yes or No, never on Cancel). It always shows:
// a caller that honours the key reads it first.
class CYesNoCancelDlg : public CKeyedMessageDlg {
public:
    CYesNoCancelDlg(const QString& message, const char* key, QWidget* parent, CLiveOption* settings);
    CYesNoCancelDlg(unsigned messageId, const char* key, QWidget* parent, CLiveOption* settings);

    static constexpr int kTemplateId = 5161;
    static constexpr int kCheckId = 4189;
};
