#pragma once

#include "database/conversion/ConvertProgress.h"
#include "ui/controls/VadroDlg.h"

#include <string>

inline constexpr int IDD_DB_CONVERT = 14160;
inline constexpr int IDC_CONVERT_PROGRESS = 12165;
inline constexpr int IDC_CONVERT_USER = 12166;

// The window of the one-time conversion of a user's previous-version
// database: it starts the conversion as soon as it shows, shows each step
// and the outcome, and closes itself; the user can neither close it nor
// click anything.
class CDBConvertDlg : public CVadroDlg, public IConvertProgress {
public:
    CDBConvertDlg(std::string userName, std::string oldFolder, std::string newFolder);

    // 1 after a conversion that succeeded, else 0.
    int GetResult() const { return m_result; }

    void SetProgressText(unsigned stringId) override;

    void accept() override;
    void reject() override;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnStartConversion();
    void SetText(int controlId, const QString& text);

    std::string m_userName;
    std::string m_oldFolder;
    std::string m_newFolder;
    int m_result = 0;
};

// Converts the user's old database in its window; 1 when it was converted.
int ConvertOldDatabase(const std::string& userName, const std::string& oldFolder, const std::string& newFolder);
