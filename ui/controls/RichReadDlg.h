#pragma once

#include "ui/controls/VadroDlg.h"

#include <string>

class CRtfViewCtrl;

// Shows a rich-text file of the program's folder read-only, under a banner
// of the caller's choosing, with a link to more information on the web.
// "Close" answers IDOK.
class CRichReadDlg : public CVadroDlg {
public:
    // The file is looked for in `folder` (with a trailing "/"); empty means
    // the program's folder.
    CRichReadDlg(unsigned bannerTextId, QWidget* parent, const std::string& folder = {});

    // The file's name, relative to the folder; set before the dialog opens.
    void SetFile(const std::string& name) { m_file = name; }
    // The address the link opens.
    void SetLink(const QString& url) { m_url = url; }

    CRtfViewCtrl* Viewer() const { return m_viewer; }

    static constexpr int kTemplateId = 14060;
    static constexpr int kViewerId = 12081;
    static constexpr int kLinkId = 4079;

protected:
    bool OnInitDialog() override;
    QWidget* CreateDlgItem(const DlgItemTemplate& item) override;

private:
    std::string m_folder;
    std::string m_file;
    QString m_url;
    CRtfViewCtrl* m_viewer = nullptr;
};
