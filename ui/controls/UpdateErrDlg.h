#pragma once

#include "ui/controls/VadroDlg.h"

// Tells that an update could not be fetched, with a link to the product's
// update page. The caller gives the page's address (the web links live
// above the controls).
class CUpdateErrDlg : public CVadroDlg {
public:
    CUpdateErrDlg(const QString& updatePageUrl, QWidget* parent);

    static constexpr int kTemplateId = 5121;
    static constexpr int kLinkId = 12096;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    QString m_url;
};
