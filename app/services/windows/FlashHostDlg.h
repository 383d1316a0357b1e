#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

// Where the introductory movies played. There is no Flash player on this
// platform, so the dialog always takes the path of a machine without one:
// it tells the member (string 6311) once and closes itself.
class CFlashHostDlg : public CVadroDlg {
public:
    CFlashHostDlg(const std::string& movieUrl, unsigned titleId, QWidget* parent);

    const std::string& MovieUrl() const { return m_movieUrl; }

    static constexpr int kTemplateId = 14107;
    static constexpr int kPlaceholderId = 12497;

protected:
    bool OnInitDialog() override;

private:
    std::string m_movieUrl;
    QString m_title;
};
