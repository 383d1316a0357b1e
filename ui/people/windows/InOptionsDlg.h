#pragma once

#include "ui/controls/VadroDlg.h"

// "Inbox" options: which kinds of new inbox items are signalled with a sound
// and a notice. OK stores the four boxes; Cancel stores nothing.
class CInOptionsDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 14150;
    static constexpr int kInvites = 12149;
    static constexpr int kShares = 12151;
    static constexpr int kContacts = 12150;
    static constexpr int kComments = 12155;

    explicit CInOptionsDlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void OnOK();
};
