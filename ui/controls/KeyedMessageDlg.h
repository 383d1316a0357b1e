#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>
#include <vector>

class CLiveOption;

// The shared part of the program's small message boxes: the message fitted
// into its text control (the dialog grows, the buttons stay centred below),
// a box bound to a number option of the store, and buttons that end the
// dialog with their own id. A confirmation key stores 1 while the box is
// unticked and 0 once it is ticked and answered Yes; a ticked No leaves the
// key as it was, and Cancel writes nothing; an information key
// stores 0 when the box is ticked on OK. Without a key (or store) the box is
// hidden and nothing is written.
class CKeyedMessageDlg : public CVadroDlg {
public:
    enum class KeyUse { Confirmation, Information };

    struct Layout {
        int templateId = 0;
        int checkId = 0; // 0: the template has no box
        std::vector<int> buttons;
        KeyUse keyUse = KeyUse::Confirmation;
    };

    // Without a banner, or with the product name over the banner bitmap.
    CKeyedMessageDlg(Layout layout, const QString& message, const char* key, QWidget* parent, CLiveOption* settings);
    CKeyedMessageDlg(Layout layout, const QString& message, const char* key, QWidget* parent, CLiveOption* settings,
                     unsigned bannerTextId, int bannerBitmapId);

    bool IsChecked() const;
    void SetInitiallyChecked(bool checked) { m_initiallyChecked = checked; }

protected:
    bool OnInitDialog() override;
    void Answer(int result);
    // Empty when the dialog keeps no key.
    const std::string& Key() const { return m_key; }
    CLiveOption* Settings() const { return m_settings; }

private:
    void Bind();

    Layout m_layout;
    QString m_message;
    std::string m_key;
    CLiveOption* m_settings;
    bool m_initiallyChecked = false;
};
