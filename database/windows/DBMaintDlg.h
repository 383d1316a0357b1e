#pragma once

#include "database/windows/DBMaintProgressDlg.h"
#include "ui/controls/VadroDlg.h"

inline constexpr int IDD_DB_MAINT = 14070;

// Explains the maintenance pass and asks before it starts: Proceed runs the
// progress window and then closes this one with OK; Cancel closes it.
class CDBMaintDlg : public CVadroDlg {
public:
    explicit CDBMaintDlg(CDBMaintProgressDlg::Services services, QWidget* parent = nullptr);

    void OnProceed();

private:
    CDBMaintProgressDlg::Services m_services;
};
