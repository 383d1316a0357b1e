#pragma once

#include "ui/controls/VadroDlg.h"

#include <memory>

class CSelfManagedCollection;
class CVadroListCtrl;

// "Ignored contacts": the members whose files, chats and invitations the
// program refuses, with Remove Selected and Clear All.
class CBlockedDlg : public CVadroDlg {
public:
    static constexpr int kTemplateId = 5108;
    static constexpr int kList = 4191;
    static constexpr int kRemoveSelected = 2025;
    static constexpr int kClearAll = 2022;

    explicit CBlockedDlg(QWidget* parent = nullptr);
    ~CBlockedDlg() override;

    CVadroListCtrl& List() const { return *m_list; }
    void RemoveSelected();
    void ClearAll();

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    void Fill();

    CVadroListCtrl* m_list = nullptr;
    std::unique_ptr<CSelfManagedCollection> m_blocked;
};
