/*
 * Runs the options frame: categories and pages are registered first, then OnInitDialog turns them
 * into tree items and embeds each page, hidden, over the page placeholder. m_itemPages maps a tree
 * item to its page, so a new selection hides one page and shows another, unless the old page
 * refuses to be left. OK checks the pages added with AddPage before it saves the first of them.
 * The tree is built only in OnInitDialog, so AddCategory and AddPage have to be called before the
 * frame opens.
 */
#include "ui/account/options/windows/OptionControllerDialog.h"

#include "core/text/StringIds.h"
#include "ui/account/options/windows/OptCatDescDlg.h"
#include "ui/account/options/windows/OptionDialog.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QMetaObject>

namespace {

constexpr int kBannerBitmap = 16048;

// Called while the base class is being constructed, so the template is registered before CVadroDlg
// receives its id. The static initializer runs once, however many frames are built.
int ControllerTemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        using D = COptionControllerDialog;
        // The page area fits the largest page (300 by 210).
        RegisterDialogTemplate({D::kTemplateId, "Options", 451, 244,
                                {{D::kTreePlaceholderId, K::Custom, "", 7, 7, 130, 212},
                                 {D::kPagePlaceholderId, K::Custom, "", 144, 7, 300, 212},
                                 {IDOK, K::OwnerDrawButton, "OK", 338, 224, 50, 14},
                                 {IDCANCEL, K::OwnerDrawButton, "Cancel", 394, 224, 50, 14}}});
        return true;
    }();
    return registered ? COptionControllerDialog::kTemplateId : 0;
}

} // namespace

COptionControllerDialog::COptionControllerDialog(CLiveOption& options, QWidget* parent)
    : CVadroDlg(ControllerTemplateId(), parent, IDS_OPTIONS_BANNER, kBannerBitmap), m_options(options)
{
}

// Defined here because the header only declares COptCatDescDlg, and the unique_ptr in
// OptionCategory needs the full type to delete it.
COptionControllerDialog::~COptionControllerDialog() = default;

int COptionControllerDialog::AddCategory(const std::string& name, const std::string& description)
{
    // Ids start at 1 and grow, and the map is walked by id, so the tree shows the categories in
    // the order they were added.
    const int id = m_nextCategoryId++;
    m_categories[id] = {id, name, description, std::make_unique<COptCatDescDlg>(description, m_options)};
    return id;
}

void COptionControllerDialog::AddPage(int categoryId, COptionDialog& page)
{
    page.SetController(this, categoryId);
    m_pages.push_back(&page);
}

QWidget* COptionControllerDialog::CreateDlgItem(const DlgItemTemplate& item)
{
    // The placeholders only mark where the tree and the pages go.
    if (item.id == kTreePlaceholderId || item.id == kPagePlaceholderId)
        return new QWidget;
    return CVadroDlg::CreateDlgItem(item);
}

bool COptionControllerDialog::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    // The placeholders exist only once the base has run. Hidden, they still supply the rectangles
    // for the tree and the pages.
    HideDlgItem(kTreePlaceholderId);
    HideDlgItem(kPagePlaceholderId);
    m_tree = new CVadroTreeCtrl(Theme(), this);
    m_tree->setGeometry(GetDlgItemRect(kTreePlaceholderId));
    m_tree->setRootIsDecorated(true);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->show();
    std::map<int, QTreeWidgetItem*> categoryItems;
    for (auto& [id, category] : m_categories) {
        auto* item = new QTreeWidgetItem(m_tree, {QString::fromStdString(category.name)});
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        categoryItems[id] = item;
        // Category pages are embedded like the others but are not in m_pages, so OK neither checks
        // nor saves them.
        Embed(*category.page, item);
    }
    for (COptionDialog* page : m_pages) {
        const auto parent = categoryItems.find(page->GetCategoryId());
        if (parent == categoryItems.end())
            continue;
        auto* item = new QTreeWidgetItem(parent->second);
        page->SetTreeItem(item);
        Embed(*page, item);
        item->setText(0, page->windowTitle()); // the caption of the page's template, known once it opened
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(nullptr);
    // Connected last, so filling the tree and clearing its selection above never reach
    // OnSelectionChanged.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { OnSelectionChanged(current, previous); });
    return true;
}

void COptionControllerDialog::Embed(COptionDialog& page, QTreeWidgetItem* item)
{
    // A child of the frame over the page placeholder, hidden until selected.
    page.setParent(this, Qt::Widget);
    // Pages open here and not when first shown, so OK can check and save pages the user never
    // visited.
    page.InitDialog();
    page.setGeometry(GetDlgItemRect(kPagePlaceholderId));
    page.hide();
    page.SetShown(false);
    m_itemPages[item] = &page;
}

COptionDialog* COptionControllerDialog::PageOf(QTreeWidgetItem* item) const
{
    // A null item, which Qt passes when nothing was or is selected, is never a key and so gives
    // null.
    const auto found = m_itemPages.find(item);
    return found != m_itemPages.end() ? found->second : nullptr;
}

COptionDialog* COptionControllerDialog::SelectedPage() const
{
    return m_tree != nullptr ? PageOf(m_tree->currentItem()) : nullptr;
}

void COptionControllerDialog::SelectPage(const COptionDialog& page)
{
    if (m_tree != nullptr && page.GetTreeItem() != nullptr)
        m_tree->setCurrentItem(page.GetTreeItem());
}

void COptionControllerDialog::OnSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // Only a shown page is asked to leave. After a refusal the queued call selects the old item
    // again and comes back here: the refused page was never shown, so it is not asked, and the old
    // page is still shown, so it gets no second kShowing.
    if (COptionDialog* old = PageOf(previous); old != nullptr && old->IsShown()) {
        if (!old->OnPageChange(COptionDialog::kLeaving)) {
            // The old page stays: its item is selected again once this change is over.
            QMetaObject::invokeMethod(
                m_tree, [tree = m_tree, previous] { tree->setCurrentItem(previous); }, Qt::QueuedConnection);
            return;
        }
        old->hide();
        old->SetShown(false);
    }
    // The page hears of kShowing before it becomes visible; its answer is ignored, as only leaving
    // and the final check can be refused.
    if (COptionDialog* page = PageOf(current); page != nullptr && !page->IsShown()) {
        (void)page->OnPageChange(COptionDialog::kShowing);
        page->raise();
        page->show();
        page->SetShown(true);
    }
}

void COptionControllerDialog::reject()
{
    done(IDCANCEL);
}

void COptionControllerDialog::accept()
{
    // The final check has to come before any saving, while the controls can still be compared with
    // the stored options. The first page that fails is selected and ends the attempt with nothing
    // stored.
    for (COptionDialog* page : m_pages) {
        if (!page->ValidateControls(true, 0) || !page->OnPageChange(COptionDialog::kFinalCheck)) {
            SelectPage(*page);
            return;
        }
    }
    for (COptionDialog* page : m_pages)
        page->SaveControls(0);
    done(IDOK);
}
