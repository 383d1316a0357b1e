/*
 * Lets the user edit a list of watermarks in a working copy, m_mirror, with a pane showing the
 * selected one. Buttons, double click and context menu lead to handlers that change the mirror and
 * then call FillList, which rebuilds the rows and ends in OnSelectionChanged, so the pane and the
 * enabled buttons follow. List calls take row numbers while mirror calls take the index from
 * GetSelectedEntry, and the two can differ. The OK handler is the one place here that calls
 * Commit.
 */
#include "imaging/windows/WatermarkManagerDlg.h"

#include "core/text/StringIds.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkFilter.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/PreviewImageDlg.h"
#include "imaging/windows/WatermarkPreview.h"
#include "imaging/windows/WatermarkTemplates.h"
#include "imaging/windows/WatermarkWnd.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/VadroListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace {

// These ids must match ManagerTemplate, and the four for New, Edit, Copy and Delete must match
// ManagerMenu too, since a menu choice is dispatched by the same number as its button.
constexpr int kList = 12204;
constexpr int kNew = 12178;
constexpr int kEdit = 12206;
constexpr int kCopy = 10241;
constexpr int kDelete = 12205;
constexpr int kManagerPreview = 12395;
constexpr int kPreviewStatic = 12215;

} // namespace

// The class declares m_runner before m_mirror because the mirror's constructor is handed the
// runner. An allowDelete of 0 greys out Delete and also makes OnDelete return at once.
CWatermarkManagerDlg::CWatermarkManagerDlg(int allowDelete, QWidget* parent)
    : CVadroMenuDlg(WatermarkTemplate(IDD_WATERMARK_MANAGER), parent, IDS_WM_MANAGER_BANNER, 0),
      m_runner(this), m_mirror(m_runner), m_allowDelete(allowDelete)
{
    SetIdleUpdateUI(true);
    OnCommandId(kNew, [this] { OnNew(); });
    OnCommandId(kEdit, [this] { OnEdit(); });
    OnCommandId(kCopy, [this] { OnCopy(); });
    OnCommandId(kDelete, [this] { OnDelete(); });
    OnCommandId(kManagerPreview, [this] { OnPreview(); });
    OnCommandId(IDOK, [this] {
        m_mirror.Commit();
        accept();
    });
    const auto needsSelection = [this](CCmdUI& ui) { ui.Enable(GetSelectedEntry() >= 0); };
    OnUpdateCommandId(kEdit, needsSelection);
    OnUpdateCommandId(kCopy, needsSelection);
    OnUpdateCommandId(kManagerPreview, needsSelection);
    OnUpdateCommandId(kDelete, [this](CCmdUI& ui) { ui.Enable(GetSelectedEntry() >= 0 && m_allowDelete != 0); });
}

QWidget* CWatermarkManagerDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // OnInitDialog casts this item to CVadroListCtrl without a check, so it has to be created as
    // one here.
    if (item.id == kList)
        return new CVadroListCtrl(Theme());
    return CVadroMenuDlg::CreateDlgItem(item);
}

bool CWatermarkManagerDlg::OnInitDialog()
{
    CVadroMenuDlg::OnInitDialog();
    m_mirror.Load();
    m_list = static_cast<CVadroListCtrl*>(GetDlgItem(*this, kList));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->SetSingleSelect();
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QString()});
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setRootIsDecorated(false);
    m_list->InitSortHeader();
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &CWatermarkManagerDlg::ShowContextMenu);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CWatermarkManagerDlg::OnSelectionChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    // The pane must exist before FillList runs, because OnSelectionChanged uses m_preview without
    // a null check. It takes the rectangle of a template placeholder, which is then hidden.
    m_preview = new CWatermarkWnd(this);
    m_preview->setGeometry(GetDlgItemRect(kPreviewStatic));
    HideDlgItem(kPreviewStatic);
    m_preview->show();
    m_preview->SetWatermarkGuid(std::string());
    FillList(0);
    UpdateDialogControls(true);
    return true;
}

int CWatermarkManagerDlg::GetSelectedEntry() const
{
    // The list is null until OnInitDialog has fetched it; an update handler asking earlier gets
    // "nothing selected".
    if (m_list == nullptr)
        return -1;
    const int row = m_list->GetFirstSelectedItem();
    if (row < 0)
        return -1;
    return m_list->topLevelItem(row)->data(0, Qt::UserRole).toInt();
}

// Rebuilds every row from the mirror and selects the row nearest to select. After the last of five
// rows is deleted, select is 4 and the clamp gives 3; a -1 for no selection gives row 0.
void CWatermarkManagerDlg::FillList(int select)
{
    m_list->setFocus();
    m_list->clear();
    for (unsigned index = 0; index < m_mirror.GetCount(); ++index) {
        WatermarkInfo entry;
        m_mirror.GetAt(index, &entry);
        if (entry.guid.empty())
            continue;
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(entry.name)});
        // Entries without a GUID get no row, so the mirror index travels with the item: if entry 1
        // is skipped, row 1 holds index 2.
        item->setData(0, Qt::UserRole, static_cast<int>(index));
        m_list->addTopLevelItem(item);
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->SelectItem(std::clamp(select, 0, m_list->topLevelItemCount() - 1));
    m_list->setColumnWidth(0, m_list->viewport()->width());
    // Called directly so that the pane and buttons are also refreshed when the list ends up empty
    // and no row could be selected.
    OnSelectionChanged();
}

void CWatermarkManagerDlg::OnSelectionChanged()
{
    const int entry = GetSelectedEntry();
    if (entry < 0) {
        m_preview->SetWatermarkGuid(std::string());
    } else {
        WatermarkInfo w;
        m_mirror.GetAt(static_cast<unsigned>(entry), &w);
        m_preview->SetWatermarkInfo(w);
    }
    m_preview->update();
    UpdateDialogControls(true);
}

void CWatermarkManagerDlg::OnNew()
{
    WatermarkInfo added;
    // The row that was selected stays selected; the selection does not move to the new entry.
    if (m_mirror.AddNew(&added))
        FillList(m_list->GetFirstSelectedItem());
}

void CWatermarkManagerDlg::OnEdit()
{
    const int entry = GetSelectedEntry();
    if (entry >= 0 && m_mirror.Edit(static_cast<unsigned>(entry)))
        FillList(m_list->GetFirstSelectedItem());
}

void CWatermarkManagerDlg::OnCopy()
{
    const int entry = GetSelectedEntry();
    if (entry >= 0 && m_mirror.Duplicate(static_cast<unsigned>(entry)))
        FillList(m_list->GetFirstSelectedItem());
}

void CWatermarkManagerDlg::OnDelete()
{
    const int entry = GetSelectedEntry();
    if (entry < 0 || m_allowDelete == 0)
        return;
    m_mirror.Remove(static_cast<unsigned>(entry));
    FillList(m_list->GetFirstSelectedItem());
}

// Lays the selected entry, as it stands in the mirror with changes not yet committed, over a
// chosen picture. A default watermark or an empty rendering leaves the picture bare, and it is
// still shown.
void CWatermarkManagerDlg::OnPreview()
{
    const int entry = GetSelectedEntry();
    if (entry < 0)
        return;
    Bitmap32 picture;
    if (!ChoosePreviewPicture(this, picture))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WatermarkInfo w;
    m_mirror.GetAt(static_cast<unsigned>(entry), &w);
    Bitmap32 rendering;
    WatermarkCache::Instance().GetRendering(w, &rendering);
    if (!w.IsDefault() && !rendering.IsEmpty())
        CWatermarkFilter(w, static_cast<int>(WatermarkCache::kReferenceSize), 0, rendering).ApplyInPlace(picture);
    // The wait cursor has to go before the modal preview opens, or it would stay for as long as
    // that dialog is up.
    QApplication::restoreOverrideCursor();
    CPreviewImageDlg preview(picture, IDS_WM_PREVIEW_BANNER, this);
    (void)RunModal(preview);
}

void CWatermarkManagerDlg::ShowContextMenu(const QPoint& at)
{
    const std::unique_ptr<QMenu> menu = LoadMenuResource(IDR_WATERMARK_MANAGER_MENU);
    if (!menu)
        return;
    AttachPopup(*menu);
    // The position is in viewport coordinates, hence the mapping through the viewport. Dismissing
    // the menu gives a null action and no command.
    if (QAction* chosen = menu->exec(m_list->viewport()->mapToGlobal(at)))
        (void)OnCommand(chosen->data().toInt());
}
