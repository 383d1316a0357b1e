#pragma once

#include "ui/controls/KeyedMessageDlg.h"

#include <string>

// "Share": the question before an album is shared, public or private. "OK"
// answers IDYES and "Cancel" IDNO; the box "Do not warn me again" is shown
// only with a key and, as in every confirmation, stops the question only
// when the member ticked it and went on.
class CSharePrivateDlg : public CKeyedMessageDlg {
public:
    CSharePrivateDlg(bool isPrivate, const std::string& message, const char* key, QWidget* parent,
                     CLiveOption* settings);

    // Escape and closing answer Cancel.
    void reject() override;

    static constexpr int kTemplateId = 14120;
    static constexpr int kCheckId = 4189;

protected:
    bool OnInitDialog() override;

private:
    bool m_isPrivate;
};
