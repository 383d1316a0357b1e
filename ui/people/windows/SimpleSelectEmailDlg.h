#pragma once

#include "ui/controls/VadroDlg.h"
#include "ui/people/EmailListEntry.h"

#include <map>
#include <string>

class CLiveOption;
class CVadroListCtrl;

// "Email Invites": the member picks addresses found in his address books.
// On OK the result holds the selected rows' entries under their address;
// without any address the member is told where address books come from.
class CSimpleSelectEmailDlg : public CVadroDlg {
public:
    CSimpleSelectEmailDlg(QWidget* parent, std::map<std::string, EmailListEntry>& result, CLiveOption* settings);

    static constexpr int kTemplateId = 14116;
    static constexpr int IDC_ADDRESSES = 4191;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    CVadroListCtrl* Addresses() const;
    void Choose(int row);

    std::map<std::string, EmailListEntry>& m_result;
    CLiveOption* m_settings;
    std::map<std::string, EmailListEntry> m_entries;
};
