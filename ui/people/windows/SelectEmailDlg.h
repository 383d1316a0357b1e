#pragma once

#include "ui/controls/VadroDlg.h"
#include "ui/people/EmailListEntry.h"

#include <map>
#include <string>
#include <vector>

class CLiveOption;
class CVadroListCtrl;
class QLineEdit;
class QTreeWidgetItem;

// "Share": the member builds a list of invitation recipients from the
// addresses of his address books, those he stored in the program (which he
// can add, edit and delete here) and addresses he types. On OK the result
// holds every recipient's entry, keyed by its stored Guid, else by its
// address.
class CSelectEmailDlg : public CVadroDlg {
public:
    CSelectEmailDlg(QWidget* parent, std::map<std::string, EmailListEntry>& result, CLiveOption* settings);

    static constexpr int kTemplateId = 5127;
    static constexpr int IDC_TYPED = 4065;
    static constexpr int IDC_ADD_TYPED = 4016;
    static constexpr int IDC_ADDRESSES = 4191;
    static constexpr int IDC_NEW = 12112;
    static constexpr int IDC_EDIT = 3998;
    static constexpr int IDC_DELETE = 12113;
    static constexpr int IDC_ADD_SELECTED = 3997;
    static constexpr int IDC_RECIPIENTS = 4101;
    static constexpr int IDC_REMOVE = 4028;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    CVadroListCtrl* Addresses() const;
    CVadroListCtrl* Recipients() const;
    QLineEdit* Typed() const;
    void AppendRow(CVadroListCtrl& list, const std::string& key);
    void AddRecipient(const std::string& key);
    // The entry keys of the selected rows, in list order.
    std::vector<std::string> SelectedKeys(const CVadroListCtrl& list) const;
    void OnAddTyped();
    void OnAddSelected();
    void OnRemove();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnOK();
    void UpdateButtons();

    std::map<std::string, EmailListEntry>& m_result;
    CLiveOption* m_settings;
    std::map<std::string, EmailListEntry> m_entries;
};
