/*
 * Manages contact groups in three lists: the groups, the confirmed contacts and the members of the
 * selected group. OnInitDialog loads m_session and fills the first two, and a change of the group
 * selection refills the third. Creating and editing run CGrpAddDlg and then update both the
 * session and the visible row; deletions and member changes go to the session first and show only
 * if it reports success. Rows are matched by the guid they carry, because the lists are sorted and
 * indices shift.
 */
#include "ui/people/windows/GroupMgrDlg.h"

#include "app/services/StringResource.h"
#include "core/text/ContactStringIds.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/people/windows/ContactPermissionDlg.h"
#include "ui/people/windows/GrpAddDlg.h"

#include <QScrollBar>
#include <QTreeWidgetItem>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr int kGroupsFrame = 4085;
constexpr int kContactsFrame = 4086;
constexpr int kGroupMgrBanner = 16046;
// The role under which column 0 keeps a row's guid, apart from the visible text.
constexpr int kGuidRole = Qt::UserRole;

int GroupMgrTemplate()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        using K = DlgItemKind;
        using D = CGroupMgrDlg;
        RegisterDialogTemplate(
            {D::kTemplateId, "Groups", 320, 300,
             {
                 {kGroupsFrame, K::Custom, "Select an existing group or create a new one", 7, 4, 306, 118, 0},
                 {D::kGroups, K::Custom, "", 14, 16, 292, 78, 0},
                 {D::kCreate, K::OwnerDrawButton, "&Create...", 14, 100, 54, 14, 0},
                 {D::kEdit, K::OwnerDrawButton, "&Edit...", 72, 100, 54, 14, 0},
                 {D::kDelete, K::OwnerDrawButton, "D&elete", 130, 100, 54, 14, 0},
                 {D::kPermissions, K::OwnerDrawButton, "&Set album permissions...", 196, 100, 110, 14, 0},
                 {kContactsFrame, K::Custom, "Select contacts and add them to a group", 7, 126, 306, 148, 0},
                 {IDC_STATIC, K::Static, "Contacts:", 14, 138, 114, 10, 0},
                 {D::kContacts, K::Custom, "", 14, 150, 114, 116, 0},
                 {D::kAdd, K::OwnerDrawButton, "&Add >>", 131, 180, 54, 14, 0},
                 {D::kRemove, K::OwnerDrawButton, "<< &Remove", 131, 200, 54, 14, 0},
                 {IDC_STATIC, K::Static, "Contacts in group:", 188, 138, 118, 10, 0},
                 {D::kMembers, K::Custom, "", 188, 150, 118, 116, 0},
                 {IDOK, K::OwnerDrawButton, "&Done", 263, 280, 50, 14, 0},
             }});
    });
    return CGroupMgrDlg::kTemplateId;
}

QString Text(unsigned id)
{
    return QString::fromStdString(StringFromResource(id));
}

void SetUpList(CVadroListCtrl& list, const QStringList& columns)
{
    list.setRootIsDecorated(false);
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.SetSingleSelect();
    list.setColumnCount(static_cast<int>(columns.size()));
    list.setHeaderLabels(columns);
    // With sorting on, a row added later moves to its sorted place, so code that needs it again
    // must search by guid rather than take the last index.
    list.setSortingEnabled(true);
    list.sortByColumn(0, Qt::AscendingOrder);
}

// The new row has no owner yet; the callers pass it to addTopLevelItem, which makes the list its
// owner.
QTreeWidgetItem* Row(const std::string& guid, const QStringList& texts)
{
    auto* const row = new QTreeWidgetItem(texts);
    row->setData(0, kGuidRole, QString::fromStdString(guid));
    return row;
}

// A null row gives an empty guid, which the callers treat as no row.
std::string GuidOf(const QTreeWidgetItem* row)
{
    return row != nullptr ? row->data(0, kGuidRole).toString().toStdString() : std::string();
}

// The one selected row of a single-selection list.
void SelectOnly(CVadroListCtrl& list, int row)
{
    list.DeselectAll();
    list.SelectItem(row);
    // Qt keeps the current item apart from the selection, and keyboard movement starts from the
    // current one, so both are set. The row must exist.
    list.setCurrentItem(list.topLevelItem(row));
}

// Empty when nothing is selected, which the list reports as a negative index.
std::string SelectedGuid(const CVadroListCtrl& list)
{
    const int selected = list.GetFirstSelectedItem();
    return selected >= 0 ? GuidOf(list.topLevelItem(selected)) : std::string();
}

} // namespace

CGroupMgrDlg::CGroupMgrDlg(QWidget* parent)
    : CVadroDlg(GroupMgrTemplate(), parent, IDS_GROUPS_BANNER, kGroupMgrBanner)
{
    OnCommandId(kCreate, [this] { OnCreate(); });
    OnCommandId(kEdit, [this] { OnEdit(); });
    OnCommandId(kDelete, [this] { OnDelete(); });
    OnCommandId(kPermissions, [this] { OnPermissions(); });
    OnCommandId(kAdd, [this] { OnAdd(); });
    OnCommandId(kRemove, [this] { OnRemove(); });
    OnCommandId(IDOK, [this] { OnDone(); });
}

CGroupMgrDlg::~CGroupMgrDlg() = default;

QWidget* CGroupMgrDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    // The lists are Custom items too and must be caught before the frame case below.
    if (item.id == kGroups || item.id == kContacts || item.id == kMembers)
        return new CVadroListCtrl(Theme());
    if (item.kind == DlgItemKind::Custom)
        return MakeGroupFrame(QString::fromStdString(item.text));
    return CVadroDlg::CreateDlgItem(item);
}

bool CGroupMgrDlg::OnInitDialog()
{
    CVadroDlg::OnInitDialog();
    m_groups = static_cast<CVadroListCtrl*>(GetDlgItem(*this, kGroups));
    m_contacts = static_cast<CVadroListCtrl*>(GetDlgItem(*this, kContacts));
    m_members = static_cast<CVadroListCtrl*>(GetDlgItem(*this, kMembers));
    SetUpList(*m_groups, {Text(IDS_GROUP_NAME_COLUMN), Text(IDS_GROUP_DESCRIPTION_COLUMN)});
    m_groups->setColumnWidth(0, 200);
    // The description column takes what the name column leaves, less the scroll bar and one pixel,
    // but at least 60. A viewport of 500 with a scroll bar of 17 gives 500 - 17 - 201 = 282.
    m_groups->setColumnWidth(1, std::max(60, m_groups->viewport()->width() -
                                                 m_groups->verticalScrollBar()->sizeHint().width() - 201));
    SetUpList(*m_contacts, {Text(IDS_CONTACT_ALIAS_COLUMN)});
    SetUpList(*m_members, {Text(IDS_GROUP_MEMBERS_COLUMN)});

    (void)m_session.Load();
    for (const ContactGroup& group : m_session.Groups())
        AddGroupRow(group);
    // Searched only after all groups are in, since each insertion can move the rows. If no row
    // matches m_initialGroup, the first one is selected.
    int preset = 0;
    for (int row = 0; row < m_groups->topLevelItemCount(); ++row) {
        if (GuidOf(m_groups->topLevelItem(row)) == m_initialGroup)
            preset = row;
    }
    for (const GroupContact& contact : CGroupManagerSession::ConfirmedContacts())
        m_contacts->addTopLevelItem(Row(contact.userGuid, {QString::fromStdString(contact.name)}));

    connect(m_groups, &QTreeWidget::itemSelectionChanged, this, [this] { FillMembers(); });
    connect(m_groups, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(m_contacts, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(m_members, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    if (m_groups->topLevelItemCount() > 0)
        SelectOnly(*m_groups, preset);
    // Selecting a row already fills the members through the signal connected above; this call
    // covers the case without groups, where the buttons must still be disabled.
    FillMembers();
    return true;
}

std::string CGroupMgrDlg::SelectedGroup() const
{
    // The null test covers a call made before OnInitDialog has looked up the list.
    return m_groups != nullptr ? SelectedGuid(*m_groups) : std::string();
}

void CGroupMgrDlg::AddGroupRow(const ContactGroup& group)
{
    m_groups->addTopLevelItem(
        Row(group.guid, {QString::fromStdString(group.name), QString::fromStdString(group.description)}));
}

// Rebuilds the list from the session and then sets the buttons, so both follow the same selection.
// Without a selected group the list stays empty.
void CGroupMgrDlg::FillMembers()
{
    m_members->clear();
    const std::string group = SelectedGroup();
    if (!group.empty()) {
        for (const GroupContact& member : CGroupManagerSession::Members(group))
            m_members->addTopLevelItem(Row(member.userGuid, {QString::fromStdString(member.name)}));
    }
    UpdateControls();
}

// All five buttons depend on the group alone. Add and Remove stay enabled without a selected
// contact or member; OnAdd then returns early and the loop in OnRemove has nothing to do.
void CGroupMgrDlg::UpdateControls()
{
    const bool selected = !SelectedGroup().empty();
    for (int id : {kEdit, kDelete, kPermissions, kAdd, kRemove})
        EnableDlgItem(id, selected);
}

void CGroupMgrDlg::OnCreate()
{
    CGrpAddDlg dialog(this, CGrpAddDlg::kCreate);
    if (RunModal(dialog) != IDOK)
        return;
    // The session needs the group as well as the list does, because OnEdit looks it up there.
    m_session.Put(dialog.Group());
    AddGroupRow(dialog.Group());
    // Sorting decides where the new row lands: "Friends" added to "Family" and "Work" becomes row
    // 1. Selecting it also refills the members through the selection signal.
    for (int row = 0; row < m_groups->topLevelItemCount(); ++row) {
        if (GuidOf(m_groups->topLevelItem(row)) == dialog.Group().guid)
            SelectOnly(*m_groups, row);
    }
}

void CGroupMgrDlg::OnEdit()
{
    const ContactGroup* const group = m_session.Find(SelectedGroup());
    // Also ends a double click or command for which the session knows no group.
    if (group == nullptr)
        return;
    CGrpAddDlg dialog(this, CGrpAddDlg::kEdit);
    dialog.SetGroup(*group);
    if (RunModal(dialog) != IDOK)
        return;
    m_session.Put(dialog.Group());
    // Held by pointer, because setting a new name can move the sorted row to another index before
    // the description is set.
    QTreeWidgetItem* const row = m_groups->topLevelItem(m_groups->GetFirstSelectedItem());
    row->setText(0, QString::fromStdString(dialog.Group().name));
    row->setText(1, QString::fromStdString(dialog.Group().description));
}

void CGroupMgrDlg::OnDelete()
{
    const int selected = m_groups->GetFirstSelectedItem();
    // The session deletes first; if it reports failure, the row and the selection stay as they
    // are.
    if (selected < 0 || !m_session.Delete(SelectedGroup()))
        return;
    // takeTopLevelItem only detaches the row and hands over its ownership, so it has to be deleted
    // here.
    delete m_groups->takeTopLevelItem(selected);
    // Selects the row above the deleted one, or the new first row: after deleting row 3 that is
    // row 2, after deleting row 0 it is row 0.
    if (m_groups->topLevelItemCount() > 0)
        SelectOnly(*m_groups, std::max(selected - 1, 0));
    // Needed when the last group is gone: SelectOnly is skipped then, and the members and buttons
    // must still be reset.
    FillMembers();
    CGroupManagerSession::RefreshContactPane();
}

void CGroupMgrDlg::OnPermissions()
{
    // The permission dialog commits its own changes on OK, so its result is not needed here.
    const std::string group = SelectedGroup();
    if (!group.empty())
        (void)OpenContactPermissions(this, group, true);
}

void CGroupMgrDlg::OnAdd()
{
    const std::string group = SelectedGroup();
    const int selected = m_contacts->GetFirstSelectedItem();
    if (group.empty() || selected < 0)
        return;
    const QTreeWidgetItem* const contact = m_contacts->topLevelItem(selected);
    const std::string userGuid = GuidOf(contact);
    // A contact already in the group is skipped. The guids are compared, since two contacts may
    // show the same name.
    for (int row = 0; row < m_members->topLevelItemCount(); ++row) {
        if (GuidOf(m_members->topLevelItem(row)) == userGuid)
            return;
    }
    // The new row copies the alias from the contact list, so the members need not be read again.
    if (CGroupManagerSession::AddMember(group, userGuid))
        m_members->addTopLevelItem(Row(userGuid, {contact->text(0)}));
}

void CGroupMgrDlg::OnRemove()
{
    const std::string group = SelectedGroup();
    std::vector<int> selected;
    m_members->GetSelectedItems(selected);
    // From the last, so that the indices before stay valid.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        // A member the session does not remove keeps its row.
        if (CGroupManagerSession::RemoveMember(group, GuidOf(m_members->topLevelItem(*it))))
            delete m_members->takeTopLevelItem(*it);
    }
}

// Additions and removals were passed on as they were made, so only the closing step remains; it
// runs before the dialog ends.
void CGroupMgrDlg::OnDone()
{
    CGroupManagerSession::Finish();
    accept();
}

int OpenGroupManager(QWidget* parent, const std::string& groupGuid)
{
    CGroupMgrDlg dialog(parent);
    // Must come before RunModal, because OnInitDialog reads the guid to choose the first
    // selection.
    dialog.SetInitialGroup(groupGuid);
    return RunModal(dialog);
}
