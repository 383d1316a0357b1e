/*
 * Keeps a list of external picture editors in memory while the member adds, edits and removes
 * them, and writes the result in one go when SaveControls runs. PreparePage loads the records into
 * m_editors and shows one row for each; the row carries the record's GUID, which leads from a
 * selected row back to its record. The button handlers change the collection and the rows together
 * and note the GUID in m_added, m_changed or m_removed, and SaveControls turns these sets into
 * database statements. RefreshDefaultColumn has to follow any change to the rows or to
 * m_defaultGuid, so that a list with rows keeps exactly one default.
 */
#include "ui/account/options/windows/OptionDialog_Editor.h"

#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/text/StringIds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/LiveDB.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/account/options/windows/ModifyEditorDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/ResourceText.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace editor_page {

using D = COptionDialog_Editor;

// Holds just the empty end entry: no control here is bound to an option, so PreparePage and
// SaveControls read and write the default editor themselves.
const OptionBinding kBindings[] = {{}};

constexpr const char* kDefaultEditor = "DefaultEditor";

int TemplateId()
{
    // The static runs the registration on the first call only. The constructor calls TemplateId
    // while building its base class argument, so the template is known before COptionDialog is
    // constructed.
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

void AddListItem(QTreeWidget& list, const std::string& guid, const std::string& name)
{
    // Giving the list as parent appends the row and makes the list its owner. The second column
    // stays blank until RefreshDefaultColumn fills it.
    auto* item = new QTreeWidgetItem(&list, {QString::fromStdString(name), QString()});
    // The GUID identifies the row, because an edit can change the name shown.
    item->setData(0, Qt::UserRole, QString::fromStdString(guid));
}

} // namespace editor_page

COptionDialog_Editor::COptionDialog_Editor(CLiveOption& options)
    : COptionDialog(editor_page::TemplateId(), editor_page::kBindings, options)
{
    OnCommandId(kAddId, [this] { OnAdd(); });
    OnCommandId(kEditId, [this] { OnEdit(); });
    OnCommandId(kRemoveId, [this] { OnRemove(); });
}

// Defined here because the header only forward-declares CSelfManagedCollection, and the unique_ptr
// needs the full type to delete it.
COptionDialog_Editor::~COptionDialog_Editor() = default;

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

CLiveCollection* COptionDialog_Editor::GetEditors() const
{
    return m_editors.get();
}

void COptionDialog_Editor::PreparePage()
{
    QTreeWidget* const list = GetList();
    list->setColumnWidth(0, 350);
    (void)Options().GetStdString(editor_page::kDefaultEditor, m_defaultGuid);
    m_editors = FetchEditors();
    // From here on m_editors is not null, which OnAdd and OnRemove rely on when they dereference
    // it.
    if (!m_editors)
        m_editors.reset(CSelfManagedCollection::Create()); // the rows could not be read: none listed
    for (const CT_Editor* editor : EditorRecords(*m_editors))
        editor_page::AddListItem(*list, editor->EditorGUID.GetValue(), editor->Name.GetValue());
    // Comes after the rows are in, since it compares them with m_defaultGuid and picks another
    // default when the stored GUID matches none of them.
    RefreshDefaultColumn();
    // Connected after the list is filled, so neither handler runs while the rows are being added.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    UpdateButtons();
}

void COptionDialog_Editor::RefreshDefaultColumn()
{
    QTreeWidget* const list = GetList();
    if (list->topLevelItemCount() == 0) {
        // With no editor left the default is forgotten, and SaveControls then stores an empty
        // string.
        m_defaultGuid.clear();
        return;
    }
    bool matched = false;
    // The loop goes on after a match because it also has to blank the mark on a row that was the
    // default before.
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* const item = list->topLevelItem(row);
        const bool isDefault = item->data(0, Qt::UserRole).toString().toStdString() == m_defaultGuid;
        item->setText(1, isDefault ? LoadResourceText(IDS_EDITOR_IS_DEFAULT) : QString());
        matched = matched || isDefault;
    }
    // Example: with rows A, B and C and B as default, removing B leaves A and C. Neither matches,
    // so C, the last row, becomes the default.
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

// Returns a borrowed pointer into m_editors, good only until that record is removed. The result is
// null for an empty GUID, before the page is prepared, or when the key is not found.
CT_Editor* COptionDialog_Editor::FindEditor(const std::string& guid) const
{
    CLiveObject* object = nullptr;
    if (guid.empty() || !m_editors || !m_editors->GetObjectByKey(guid.c_str(), &object))
        return nullptr;
    CLiveObjectPtr<CLiveObject> held;
    held.Attach(object); // the page's collection keeps it, and its record, alive
    const auto* const editor = dynamic_cast<CLiveEditorObject*>(object);
    return editor ? editor->GetTableRecord() : nullptr;
}

void COptionDialog_Editor::OnAdd()
{
    QTreeWidget* const list = GetList();
    // The first editor becomes the default whatever the dialog answers: m_defaultGuid is empty
    // then, so RefreshDefaultColumn falls back to the last row, which is the new one.
    const bool first = list->topLevelItemCount() == 0;
    CModifyEditorDlg dialog(Options(), this, first, !first, nullptr);
    if (RunModal(dialog) != IDOK)
        return;
    auto editor = std::make_unique<CT_Editor>();
    // The GUID is made here and not at saving, so the new editor can be edited or removed again
    // before the database knows it.
    const std::string guid = CreateGuidString();
    editor->EditorGUID.SetValue(guid);
    editor->Name.SetValue(dialog.GetName());
    editor->Path.SetValue(dialog.GetPath());
    if (AddRecordObject<CLiveEditorObject>(*m_editors, std::move(editor)) < 0)
        return; // never: the page's collection has an object manager of its own
    editor_page::AddListItem(*list, guid, dialog.GetName());
    if (dialog.IsDefault())
        m_defaultGuid = guid;
    m_added.insert(guid);
    // The new row has to be in the list by now. Without it a new default would match no row and
    // the mark would fall to another editor.
    RefreshDefaultColumn();
}

void COptionDialog_Editor::OnEdit()
{
    const std::string guid = SelectedGuid();
    CT_Editor* const editor = FindEditor(guid);
    if (editor == nullptr)
        return;
    const bool isDefault = guid == m_defaultGuid;
    // The last flag is true only for an editor that is not the default in a list of two or more.
    // Of three rows, the default one gives true and false, the others false and true.
    CModifyEditorDlg dialog(Options(), this, isDefault, GetList()->topLevelItemCount() >= 2 && !isDefault, editor);
    if (RunModal(dialog) != IDOK)
        return;
    // Written straight into the record that m_editors holds, which is where SaveControls reads the
    // values from.
    editor->Name.SetValue(dialog.GetName());
    editor->Path.SetValue(dialog.GetPath());
    if (dialog.IsDefault())
        m_defaultGuid = guid;
    // An editor added in this session may now be in both sets. SaveControls tests m_added first,
    // so it is inserted once, with the edited values.
    m_changed.insert(guid);
    GetList()->selectedItems().front()->setText(0, QString::fromStdString(editor->Name.GetValue()));
    RefreshDefaultColumn();
}

void COptionDialog_Editor::OnRemove()
{
    QTreeWidget* const list = GetList();
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    // Copied out before the row is deleted, as the GUID is still needed afterwards.
    const std::string guid = selected.front()->data(0, Qt::UserRole).toString().toStdString();
    // The other two sets keep the GUID without effect, because SaveControls walks only the editors
    // still in m_editors. One that was added and then removed leads to a delete that finds
    // nothing, and no insert.
    m_removed.insert(guid);
    (void)m_editors->RemoveByKey(guid.c_str()); // false only for a line the page never listed
    // Deleting the item also takes it out of the tree, so RefreshDefaultColumn no longer counts
    // it.
    delete selected.front();
    RefreshDefaultColumn();
    UpdateButtons();
}

void COptionDialog_Editor::SaveControls(int controlId)
{
    // The page's edits land together, in one command: each listed editor
    // that was added or changed, then the removals.
    const std::vector<CT_Editor*> editors = m_editors ? EditorRecords(*m_editors) : std::vector<CT_Editor*>();
    (void)DB_Call([this, &editors](CLiveDB& database) {
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        if (!query)
            return false;
        for (const CT_Editor* editor : editors) {
            // An editor in neither set is skipped, so untouched records cause no write.
            const std::string guid = editor->EditorGUID.GetValue();
            if (m_added.count(guid) != 0)
                (void)query->Insert(*editor);
            else if (m_changed.count(guid) != 0)
                (void)query->Update(*editor, &editor->EditorGUID, guid);
        }
        // A blank record that supplies the table and the key column for the deletes; the row to
        // delete is chosen by the guid argument.
        const CT_Editor empty;
        for (const std::string& guid : m_removed)
            (void)query->Delete(empty, &empty.EditorGUID, guid);
        return true;
    });
    // The default is an option and not part of the editor records, so it is stored apart from the
    // command above, even when no editor changed.
    Options().SetString(editor_page::kDefaultEditor, m_defaultGuid, false);
    COptionDialog::SaveControls(controlId);
}
