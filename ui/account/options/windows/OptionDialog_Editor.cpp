#include "ui/account/options/windows/OptionDialog_Editor.h"

#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/account/options/windows/ModifyEditorDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace editor_page {

using D = COptionDialog_Editor;

const OptionBinding kBindings[] = {{}};

constexpr const char* kDefaultEditor = "DefaultEditor";

int TemplateId()
{
    static const bool registered = [] {
        using K = DlgItemKind;
        RegisterDialogTemplate({D::kTemplateId, "Editors", 300, 160,
                                {{11049, K::GroupBox, "Editors", 7, 7, 286, 146},
                                 {D::kListId, K::Custom, "", 16, 20, 268, 104},
                                 {D::kAddId, K::OwnerDrawButton, "&Add...", 126, 130, 50, 16},
                                 {D::kEditId, K::OwnerDrawButton, "&Edit...", 180, 130, 50, 16},
                                 {D::kRemoveId, K::OwnerDrawButton, "&Remove", 234, 130, 50, 16}}});
        return true;
    }();
    return registered ? D::kTemplateId : 0;
}

void Fill(CT_Editor& row, const EditorEntry& editor)
{
    row.EditorGUID.SetValue(editor.guid);
    row.Name.SetValue(editor.name);
    row.Path.SetValue(editor.path);
}

} // namespace editor_page

COptionDialog_Editor::COptionDialog_Editor(CLiveOption& options)
    : COptionDialog(editor_page::TemplateId(), editor_page::kBindings, options)
{
    OnCommandId(kAddId, [this] { OnAdd(); });
    OnCommandId(kEditId, [this] { OnEdit(); });
    OnCommandId(kRemoveId, [this] { OnRemove(); });
}

QWidget* COptionDialog_Editor::CreateDlgItem(const DlgItemTemplate& item)
{
    if (item.id != kListId)
        return COptionDialog::CreateDlgItem(item);
    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setColumnCount(2);
    list->setHeaderLabels({LoadResourceText(IDS_EDITOR_NAME_COLUMN), LoadResourceText(IDS_EDITOR_DEFAULT_COLUMN)});
    list->header()->setStretchLastSection(true);
    return list;
}

QTreeWidget* COptionDialog_Editor::GetList() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItem(*this, kListId));
}

void COptionDialog_Editor::PreparePage()
{
    QTreeWidget* const list = GetList();
    list->setColumnWidth(0, 350);
    (void)Options().GetStdString(editor_page::kDefaultEditor, m_defaultGuid);
    m_editors = ReadEditors();
    for (const EditorEntry& editor : m_editors) {
        auto* item = new QTreeWidgetItem(list, {QString::fromStdString(editor.name), QString()});
        item->setData(0, Qt::UserRole, QString::fromStdString(editor.guid));
    }
    RefreshDefaultColumn();
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    UpdateButtons();
}

void COptionDialog_Editor::RefreshDefaultColumn()
{
    QTreeWidget* const list = GetList();
    if (list->topLevelItemCount() == 0) {
        m_defaultGuid.clear();
        return;
    }
    bool matched = false;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* const item = list->topLevelItem(row);
        const bool isDefault = item->data(0, Qt::UserRole).toString().toStdString() == m_defaultGuid;
        item->setText(1, isDefault ? LoadResourceText(IDS_EDITOR_IS_DEFAULT) : QString());
        matched = matched || isDefault;
    }
    if (!matched) {
        QTreeWidgetItem* const last = list->topLevelItem(list->topLevelItemCount() - 1);
        m_defaultGuid = last->data(0, Qt::UserRole).toString().toStdString();
        last->setText(1, LoadResourceText(IDS_EDITOR_IS_DEFAULT));
    }
}

void COptionDialog_Editor::UpdateButtons()
{
    const bool selected = !SelectedGuid().empty();
    EnableDlgItem(kEditId, selected);
    EnableDlgItem(kRemoveId, selected);
}

std::string COptionDialog_Editor::SelectedGuid() const
{
    const QTreeWidget* const list = GetList();
    const QList<QTreeWidgetItem*> selected = list ? list->selectedItems() : QList<QTreeWidgetItem*>();
    return selected.isEmpty() ? std::string() : selected.front()->data(0, Qt::UserRole).toString().toStdString();
}

EditorEntry* COptionDialog_Editor::FindEntry(const std::string& guid)
{
    const auto found = std::find_if(m_editors.begin(), m_editors.end(),
                                    [&guid](const EditorEntry& editor) { return editor.guid == guid; });
    return found == m_editors.end() ? nullptr : &*found;
}

void COptionDialog_Editor::OnAdd()
{
    QTreeWidget* const list = GetList();
    const bool first = list->topLevelItemCount() == 0;
    CModifyEditorDlg dialog(Options(), this, first, !first, nullptr);
    if (RunModal(dialog) != IDOK)
        return;
    EditorEntry editor{CreateGuidString(), dialog.GetName(), dialog.GetPath()};
    if (dialog.IsDefault())
        m_defaultGuid = editor.guid;
    m_added.insert(editor.guid);
    auto* item = new QTreeWidgetItem(list, {QString::fromStdString(editor.name), QString()});
    item->setData(0, Qt::UserRole, QString::fromStdString(editor.guid));
    m_editors.push_back(std::move(editor));
    RefreshDefaultColumn();
}

void COptionDialog_Editor::OnEdit()
{
    const std::string guid = SelectedGuid();
    EditorEntry* const editor = FindEntry(guid);
    if (editor == nullptr)
        return;
    const bool isDefault = guid == m_defaultGuid;
    CT_Editor record;
    editor_page::Fill(record, *editor);
    CModifyEditorDlg dialog(Options(), this, isDefault, GetList()->topLevelItemCount() >= 2 && !isDefault, &record);
    if (RunModal(dialog) != IDOK)
        return;
    editor->name = dialog.GetName();
    editor->path = dialog.GetPath();
    if (dialog.IsDefault())
        m_defaultGuid = guid;
    m_changed.insert(guid);
    GetList()->selectedItems().front()->setText(0, QString::fromStdString(editor->name));
    RefreshDefaultColumn();
}

void COptionDialog_Editor::OnRemove()
{
    QTreeWidget* const list = GetList();
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const std::string guid = selected.front()->data(0, Qt::UserRole).toString().toStdString();
    m_removed.insert(guid);
    m_editors.erase(std::remove_if(m_editors.begin(), m_editors.end(),
                                   [&guid](const EditorEntry& editor) { return editor.guid == guid; }),
                    m_editors.end());
    delete selected.front();
    RefreshDefaultColumn();
    UpdateButtons();
}

void COptionDialog_Editor::SaveControls(int controlId)
{
    // The page's edits land together, in one command.
    (void)DB_Call([this] {
        const std::unique_ptr<CDBQuery> query = DB_NewMainQuery();
        if (!query)
            return false;
        for (const EditorEntry& editor : m_editors) {
            CT_Editor row;
            editor_page::Fill(row, editor);
            if (m_added.count(editor.guid) != 0)
                (void)query->Insert(row);
            else if (m_changed.count(editor.guid) != 0)
                (void)query->Update(row, &row.EditorGUID, editor.guid);
        }
        const CT_Editor empty;
        for (const std::string& guid : m_removed)
            (void)query->Delete(empty, &empty.EditorGUID, guid);
        return true;
    });
    Options().SetString(editor_page::kDefaultEditor, m_defaultGuid, false);
    COptionDialog::SaveControls(controlId);
}
