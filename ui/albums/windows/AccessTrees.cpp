#include "ui/albums/windows/AccessTrees.h"

#include "app/services/StringResource.h"
#include "core/text/StringIds.h"
#include "ui/albums/AccessSelectionSession.h"

#include <QFont>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace {

constexpr int kGuidRole = Qt::UserRole;

QTreeWidgetItem* AddRoot(QTreeWidget& tree, unsigned textId)
{
    auto* root = new QTreeWidgetItem(&tree, {QString::fromStdString(StringFromResource(textId))});
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    return root;
}

void AddMembers(QTreeWidgetItem& root, const std::vector<AccessMember>& members, unsigned placeholderId)
{
    for (const AccessMember& member : members) {
        auto* item = new QTreeWidgetItem(&root, {QString::fromStdString(member.name)});
        item->setData(0, kGuidRole, QString::fromStdString(member.guid));
        item->setToolTip(0, member.isGroup ? QString() : (member.online ? QStringLiteral("Online")
                                                                         : QStringLiteral("Offline")));
    }
    if (members.empty())
        new QTreeWidgetItem(&root, {QString::fromStdString(StringFromResource(placeholderId))});
    root.setExpanded(true);
}

} // namespace

CAccessTrees::CAccessTrees(QTreeWidget& all, QTreeWidget& chosen, CAccessSelectionSession& session)
    : m_all(all), m_chosen(chosen), m_session(session)
{
    for (QTreeWidget* tree : {&m_all, &m_chosen}) {
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(true);
    }
}

std::string CAccessTrees::MemberOf(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(0, kGuidRole).toString().toStdString() : std::string();
}

void CAccessTrees::Fill()
{
    m_all.clear();
    QTreeWidgetItem* contacts = AddRoot(m_all, IDS_ACCESS_CONTACTS_ROOT);
    QTreeWidgetItem* groups = AddRoot(m_all, IDS_ACCESS_GROUPS_ROOT);
    AddMembers(*contacts, m_session.Contacts(), IDS_ACCESS_NO_CONTACTS);
    AddMembers(*groups, m_session.Groups(), IDS_ACCESS_NO_GROUPS);
    FillChosen();
    m_all.setCurrentItem(contacts->child(0) != nullptr && !m_session.Contacts().empty() ? contacts->child(0)
                         : groups->child(0) != nullptr && !m_session.Groups().empty() ? groups->child(0)
                                                                                       : contacts->child(0));
}

void CAccessTrees::FillChosen()
{
    m_chosen.clear();
    QTreeWidgetItem* contacts = AddRoot(m_chosen, IDS_ACCESS_CONTACTS_ROOT);
    QTreeWidgetItem* groups = AddRoot(m_chosen, IDS_ACCESS_GROUPS_ROOT);
    AddMembers(*contacts, m_session.ChosenContacts(), IDS_ACCESS_NO_CONTACTS_SELECTED);
    AddMembers(*groups, m_session.ChosenGroups(), IDS_ACCESS_NO_GROUPS_SELECTED);
    m_chosen.setCurrentItem(contacts);
}

void CAccessTrees::AddSelected()
{
    const std::string guid = MemberOf(m_all.currentItem());
    if (guid.empty() || !m_session.Add(guid))
        return;
    FillChosen();
    for (QTreeWidgetItemIterator it(&m_chosen); *it != nullptr; ++it)
        if (MemberOf(*it) == guid)
            m_chosen.scrollToItem(*it);
}

void CAccessTrees::RemoveSelected()
{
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
