#pragma once

#include <QDialog>

#include <string>

class CLiveOption;
class QCheckBox;
class QListWidget;

// The list of the local accounts to start with. Results: Accepted (an
// account was chosen), kNewAccount (the link to make or add another
// account), Rejected.
class CAccountMgmtDlg : public QDialog {
public:
    static constexpr int kNewAccount = 101;

    // `rootKey` holds the accounts; "DefaultUser" is set in `globalSettings`.
    CAccountMgmtDlg(std::string rootKey, CLiveOption& globalSettings, QWidget* parent = nullptr);

    [[nodiscard]] bool GetSelectedGuid(std::string& guid) const;

    QListWidget* List() const { return m_list; }
    QCheckBox* AlwaysUse() const { return m_always; }

    void accept() override;

private:
    void Fill();

    std::string m_rootKey;
    CLiveOption& m_global;
    QListWidget* m_list = nullptr;
    QCheckBox* m_always = nullptr;
    std::string m_selected;
};
