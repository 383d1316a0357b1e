/*
 * Shows an access selection session as two trees and turns clicks into changes of that session.
 * The session holds the truth: a member is first added to it or removed from it, and the right
 * tree is then rebuilt from what it says, so no item ever moves from one tree to the other. What
 * an item stands for is read from the GUID stored in its first column, and an empty GUID makes an
 * action do nothing.
 */
#include "ui/albums/windows/AccessTrees.h"

#include "app/services/StringResource.h"
#include "core/text/StringIds.h"
#include "ui/albums/AccessSelectionSession.h"
#include "ui/controls/DrawingHelpers.h"
#include "ui/controls/VadroDlg.h"
#include "ui/controls/VadroTreeCtrl.h"

#include <QFont>
#include <QTreeWidgetItemIterator>

#include <utility>
#include <vector>

namespace {

// The GUID sits in the item's data and not in its text, so two members of the same name stay
// distinct.
constexpr int kGuidRole = Qt::UserRole;
constexpr int kMemberIconSize = 16;
// By image index: a contact on line, off line, a group.
constexpr int kMemberIcons[] = {6128, 6127, 6120};

QTreeWidgetItem* AddRoot(CVadroTreeCtrl& tree, unsigned textId)
{
    auto* root = new QTreeWidgetItem(&tree, {QString::fromStdString(StringFromResource(textId))});
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    return root;
}

void AddMembers(CVadroTreeCtrl& tree, QTreeWidgetItem& root, const std::vector<AccessMember>& members,
                unsigned placeholderId)
{
    for (const AccessMember& member : members) {
        auto* item = new QTreeWidgetItem(&root, {QString::fromStdString(member.name)});
        item->setData(0, kGuidRole, QString::fromStdString(member.guid));
        // The group test comes first, so the online value of a group has no effect on its picture.
        tree.SetItemImage(item, member.isGroup  ? CAccessTrees::kGroupImage
                                : member.online ? CAccessTrees::kOnlineImage
                                                : CAccessTrees::kOfflineImage);
    }
    // The placeholder gets no GUID and so can be neither added nor removed. It also gives each
    // root at least one child, which Fill relies on when it takes child(0).
    if (members.empty()) {
        auto* placeholder = new QTreeWidgetItem(&root, {QString::fromStdString(StringFromResource(placeholderId))});
        tree.SetItemFlags(placeholder, CVadroTreeCtrl::kFlagDimmed, 0);
    }
    root.setExpanded(true);
}

// Both roots with their members; the two roots come back.
std::pair<QTreeWidgetItem*, QTreeWidgetItem*> FillTree(CVadroTreeCtrl& tree, const std::vector<AccessMember>& contacts,
                                                       const std::vector<AccessMember>& groups, unsigned noContacts,
                                                       unsigned noGroups)
{
    // This deletes the items of the last fill, so pointers to them must not be used afterwards;
    // callers take the new roots from the returned pair.
    tree.clear();
    QTreeWidgetItem* contactRoot = AddRoot(tree, IDS_ACCESS_CONTACTS_ROOT);
    QTreeWidgetItem* groupRoot = AddRoot(tree, IDS_ACCESS_GROUPS_ROOT);
    AddMembers(tree, *contactRoot, contacts, noContacts);
    AddMembers(tree, *groupRoot, groups, noGroups);
    return {contactRoot, groupRoot};
}

} // namespace

CAccessTrees::CAccessTrees(CVadroTreeCtrl& all, CVadroTreeCtrl& chosen, CAccessSelectionSession& session)
    : m_all(all), m_chosen(chosen), m_session(session)
{
    for (const int icon : kMemberIcons)
        m_images.push_back(LoadIconSized(icon, kMemberIconSize).pixmap(kMemberIconSize, kMemberIconSize));
    for (CVadroTreeCtrl* tree : {&m_all, &m_chosen}) {
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(true);
        tree->SetImageList(&m_images);
    }
}

std::string CAccessTrees::MemberOf(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(0, kGuidRole).toString().toStdString() : std::string();
}

void CAccessTrees::Fill()
{
    const auto [contacts, groups] = FillTree(m_all, m_session.Contacts(), m_session.Groups(), IDS_ACCESS_NO_CONTACTS,
                                             IDS_ACCESS_NO_GROUPS);
    FillChosen();
    // The groups win only when there is no contact but at least one group: with 0 contacts and 2
    // groups the first group is selected. With neither, the contacts' placeholder becomes current
    // and CanAdd stays false.
    m_all.setCurrentItem(!m_session.Contacts().empty() || m_session.Groups().empty() ? contacts->child(0)
                                                                                      : groups->child(0));
}

void CAccessTrees::FillChosen()
{
    const auto roots = FillTree(m_chosen, m_session.ChosenContacts(), m_session.ChosenGroups(),
                                IDS_ACCESS_NO_CONTACTS_SELECTED, IDS_ACCESS_NO_GROUPS_SELECTED);
    // A root is current after each rebuild, so CanRemove is false until the member picks an item
    // again.
    m_chosen.setCurrentItem(roots.first);
}

void CAccessTrees::AddSelected()
{
    // The GUID is copied out as a string, because the rebuild works with new items. When the
    // session refuses the member, the right tree keeps its items and its selection.
    const std::string guid = MemberOf(m_all.currentItem());
    if (guid.empty() || !m_session.Add(guid))
        return;
    FillChosen();
    // The rebuild made new items, so the added one is looked up by its GUID. It is scrolled into
    // view but not made current.
    for (QTreeWidgetItemIterator it(&m_chosen); *it != nullptr; ++it)
        if (MemberOf(*it) == guid)
            m_chosen.scrollToItem(*it);
}

void CAccessTrees::RemoveSelected()
{
    // The copy matters here: FillChosen deletes the very item the GUID was read from.
    const std::string guid = MemberOf(m_chosen.currentItem());
    if (!guid.empty() && m_session.Remove(guid))
        FillChosen();
}

bool CAccessTrees::CanAdd() const
{
    return !MemberOf(m_all.currentItem()).empty();
}

bool CAccessTrees::CanRemove() const
{
    return !MemberOf(m_chosen.currentItem()).empty();
}

void CAccessTrees::Attach(CVadroDlg& dialog, int addId, int removeId)
{
    // The ids are captured by value because the handlers run long after Attach has returned.
    const auto update = [this, &dialog, addId, removeId] {
        dialog.EnableDlgItem(addId, CanAdd());
        dialog.EnableDlgItem(removeId, CanRemove());
    };
    dialog.OnCommandId(addId, [this, update] {
        AddSelected();
        update();
    });
    dialog.OnCommandId(removeId, [this, update] {
        RemoveSelected();
        update();
    });
    QObject::connect(&m_all, &QTreeWidget::currentItemChanged, &dialog, update);
    QObject::connect(&m_chosen, &QTreeWidget::currentItemChanged, &dialog, update);
    // A double-click goes through the button's command, so it runs the same handler and refreshes
    // the buttons too. On a root or placeholder the handler finds no GUID and changes nothing.
    QObject::connect(&m_all, &QTreeWidget::itemDoubleClicked, &dialog, [&dialog, addId] { (void)dialog.OnCommand(addId); });
    QObject::connect(&m_chosen, &QTreeWidget::itemDoubleClicked, &dialog,
                     [&dialog, removeId] { (void)dialog.OnCommand(removeId); });
    // The signals report only later changes, so the buttons get their first state here.
    update();
}
