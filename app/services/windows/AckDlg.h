#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

class CRtfViewCtrl;

// "Acknowledgements": the third-party libraries the program is built on,
// with their licences, from "Acknowledge.rtf" in the program's folder.
class CAckDlg : public CVadroDlg {
public:
    // The file is looked for in `folder` (with a trailing "/"); empty means
    // the program's folder.
    explicit CAckDlg(QWidget* parent, const std::string& folder = {});

    CRtfViewCtrl* Viewer() const { return m_viewer; }

    static constexpr int kTemplateId = 14053;
    static constexpr int kViewerId = 12470;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    std::string m_folder;
    CRtfViewCtrl* m_viewer = nullptr;
};
