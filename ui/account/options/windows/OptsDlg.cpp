/*
 * Builds the options dialog from a page mask: it walks the category table, makes each requested
 * page through its registered factory and adds it under its category. The dialog owns the pages in
 * m_pages, where FindPage looks them up by bit, and OnInitDialog uses that to open the start page.
 */
#include "ui/account/options/windows/OptsDlg.h"

#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/account/options/windows/OptionPageFactories.h"

#include <initializer_list>

namespace {

struct CategoryPages {
    unsigned name;
    unsigned description;
    std::initializer_list<unsigned> pages; // in tree order
};

// The categories in creation order with their pages.
const CategoryPages kCategories[] = {
    {IDS_OPTCAT_PROFILE, IDS_OPTCAT_PROFILE_INFO, {COptsDlg::kPageIdentity, COptsDlg::kPageChatAndPrivacy}},
    {IDS_OPTCAT_MEDIA,
     IDS_OPTCAT_MEDIA_INFO,
     {COptsDlg::kPageMyImages, COptsDlg::kPageDownloads, COptsDlg::kPageWatermarks, COptsDlg::kPageEditor}},
    {IDS_OPTCAT_BIO, IDS_OPTCAT_BIO_INFO, {COptsDlg::kPageMoreAboutMe, COptsDlg::kPagePAddress, COptsDlg::kPageEAddress}},
    {IDS_OPTCAT_NETWORK, IDS_OPTCAT_NETWORK_INFO, {COptsDlg::kPageConnection, COptsDlg::kPageTranscode}},
    {IDS_OPTCAT_WINDOWS, IDS_OPTCAT_WINDOWS_INFO, {COptsDlg::kPageStartupShutdown}},
};

std::string Text(unsigned id)
{
    return LoadStringResource(id).value_or("");
}

} // namespace

COptsDlg::COptsDlg(CLiveOption& options, unsigned pageMask, unsigned startPage, QWidget* parent)
    : COptionControllerDialog(options, parent), m_startPage(startPage)
{
    for (const CategoryPages& category : kCategories) {
        // Stays 0 until the category's first page exists, so a category without pages is never
        // added. A mask of 0xE0 yields at most the IDS_OPTCAT_BIO category with three pages.
        int categoryId = 0;
        for (const unsigned bit : category.pages) {
            const OptionPageFactory factory = (pageMask & bit) != 0 ? FindOptionPageFactory(bit) : nullptr;
            std::unique_ptr<COptionDialog> page = factory ? factory(options) : nullptr;
            if (page == nullptr)
                continue;
            if (categoryId == 0)
                categoryId = AddCategory(Text(category.name), Text(category.description));
            AddPage(categoryId, *page);
            // Only the pointer moves; the page keeps its address, so the reference given to
            // AddPage stays valid.
            m_pages.emplace_back(bit, std::move(page));
        }
    }
}

// A vector does not promise the order in which it destroys its elements, hence the explicit loop.
COptsDlg::~COptsDlg()
{
    // Pages go in the reverse order of their construction.
    while (!m_pages.empty())
        m_pages.pop_back();
}

COptionDialog* COptsDlg::FindPage(unsigned pageBit) const
{
    // Compares whole values, so a combination of bits such as 0x3 finds nothing.
    for (const auto& [bit, page] : m_pages)
        if (bit == pageBit)
            return page.get();
    return nullptr;
}

bool COptsDlg::OnInitDialog()
{
    COptionControllerDialog::OnInitDialog();
    // The base class sets itself up first; without a matching page no selection is made here.
    if (COptionDialog* start = FindPage(m_startPage))
        SelectPage(*start);
    return true;
}
