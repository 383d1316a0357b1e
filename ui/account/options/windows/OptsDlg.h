#pragma once

#include "ui/account/options/windows/OptionControllerDialog.h"

#include <memory>
#include <vector>

// The "Options" dialog: the pages of a page mask, grouped by category, and
// the start page selected when it opens (none when the start page's bit is
// not in the mask). Each bit is also the start-page value of its page.
class COptsDlg : public COptionControllerDialog {
public:
    static constexpr unsigned kPageIdentity = 0x1;
    static constexpr unsigned kPageChatAndPrivacy = 0x2;
    static constexpr unsigned kPageMyImages = 0x4;
    static constexpr unsigned kPageDownloads = 0x8;
    static constexpr unsigned kPageWatermarks = 0x10;
    static constexpr unsigned kPageMoreAboutMe = 0x20;
    static constexpr unsigned kPagePAddress = 0x40;
    static constexpr unsigned kPageEAddress = 0x80;
    static constexpr unsigned kPageConnection = 0x100;
    static constexpr unsigned kPageTranscode = 0x200;
    static constexpr unsigned kPageStartupShutdown = 0x400;
    static constexpr unsigned kPageEditor = 0x800;
    static constexpr unsigned kAllPages = 0xFFFFFFFF;
    static constexpr unsigned kExtendedBioPages = 0xE0;

    // Makes the pages of the mask that have a factory (OptionPageFactories.h).
    COptsDlg(CLiveOption& options, unsigned pageMask, unsigned startPage, QWidget* parent);
    ~COptsDlg() override;
    COptsDlg(const COptsDlg&) = delete;
    COptsDlg& operator=(const COptsDlg&) = delete;

    // The page of a bit; null when it is not in the dialog.
    COptionDialog* FindPage(unsigned pageBit) const;

protected:
    bool OnInitDialog() override;

private:
    unsigned m_startPage;
    std::vector<std::pair<unsigned, std::unique_ptr<COptionDialog>>> m_pages; // in construction order
};
