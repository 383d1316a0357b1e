#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

class CLiveOption;
class QCheckBox;
class QListWidget;

// The list of the local accounts to start with, filled when the dialog is
// initialised. Results: Accepted (an account was chosen), kNewAccount (the
// link to make or add another account), Rejected.
class CAccountMgmtDlg : public CVadroDlg {
public:
    static constexpr int kNewAccount = 101;
    static constexpr int kTemplateId = 14121;
    static constexpr int kListId = 12121;
    static constexpr int kNewAccountLinkId = 12123;
    static constexpr int kAlwaysUseId = 12136;

    // `rootKey` holds the accounts; "DefaultUser" is set in `globalSettings`.
    CAccountMgmtDlg(std::string rootKey, CLiveOption& globalSettings, QWidget* parent = nullptr);

    [[nodiscard]] bool GetSelectedGuid(std::string& guid) const;

    // Null until the dialog is initialised.
    QListWidget* List() const;
    QCheckBox* AlwaysUse() const;

    void accept() override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void Fill();

    std::string m_rootKey;
    CLiveOption& m_global;
    std::string m_selected;
};
