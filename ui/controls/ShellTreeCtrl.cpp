/*
 * Shows folders as a tree that is filled level by level as rows are opened. Each row keeps its
 * full path in Qt::UserRole and its name as text; the policy decides which entries count. Opening
 * a row without children calls ExpandFolderItem through itemExpanded, and both FillFromFolder and
 * SelectPath rely on that instead of reading folders themselves.
 */
#include "ui/controls/ShellTreeCtrl.h"

#include "ui/controls/VadroTreeCtrl.h"

#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>

bool CDefaultItemEnumPolicy::IncludeItem(const QString& path) const
{
    return QFileInfo(path).isDir();
}

CShellTreeCtrl::CShellTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    ScrollSidewaysToLongRows(*this);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Children are read once; collapsing and opening again keeps them.
        if (item->childCount() == 0)
            ExpandFolderItem(item);
    });
}

QString CShellTreeCtrl::ItemPath(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(0, Qt::UserRole).toString() : QString();
}

// A path that is no folder leaves the tree as it was. Otherwise the root is opened, which reads
// its first level.
bool CShellTreeCtrl::FillFromFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return false;
    clear();
    QTreeWidgetItem* root = InsertFolderItem(nullptr, info.absoluteFilePath());
    root->setExpanded(true);
    return true;
}

bool CShellTreeCtrl::HasSubfolders(const QString& path) const
{
    QDirIterator it(path, m_policy->GetEnumFlags());
    while (it.hasNext())
        if (m_policy->IncludeItem(it.next()))
            return true;
    return false;
}

QTreeWidgetItem* CShellTreeCtrl::InsertFolderItem(QTreeWidgetItem* parent, const QString& path)
{
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    const QFileInfo info(path);
    // A file-system root such as "/" has no file name, so its path is shown.
    item->setText(0, info.fileName().isEmpty() ? path : info.fileName());
    item->setData(0, Qt::UserRole, path);
    static const QFileIconProvider icons;
    item->setIcon(0, icons.icon(info));
    // The children are not read yet, so the arrow has to be forced where there are some; without
    // it the row would offer nothing to open.
    item->setChildIndicatorPolicy(HasSubfolders(path) ? QTreeWidgetItem::ShowIndicator
                                                      : QTreeWidgetItem::DontShowIndicator);
    return item;
}

// Appends without looking for rows already there, so calling it for a filled item would double
// them.
void CShellTreeCtrl::ExpandFolderItem(QTreeWidgetItem* item)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QDir folder(ItemPath(item));
    int added = 0;
    for (const QFileInfo& child : folder.entryInfoList(m_policy->GetEnumFlags(), QDir::Name)) {
        if (m_policy->IncludeItem(child.absoluteFilePath())) {
            InsertFolderItem(item, child.absoluteFilePath());
            ++added;
        }
    }
    // The folder may have emptied since its row was made.
    if (added == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    QGuiApplication::restoreOverrideCursor();
}

bool CShellTreeCtrl::SelectPath(const QString& path)
{
    if (topLevelItemCount() == 0)
        return false;
    QTreeWidgetItem* at = topLevelItem(0);
    const QString rootPath = QDir::cleanPath(ItemPath(at));
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The closing slash keeps /home/ab from passing as a folder below /home/a.
    const QString prefix = rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/');
    if (target != rootPath && !target.startsWith(prefix))
        return false;
    // Walks down one name at a time, opening each folder on the way.
    const QStringList names = target.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        // Runs the itemExpanded handler at once, so the children exist for the search below.
        at->setExpanded(true);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < at->childCount() && next == nullptr; ++i)
            if (at->child(i)->text(0) == name)
                next = at->child(i);
        // Folders opened so far stay open and the current row is unchanged.
        if (next == nullptr)
            return false;
        at = next;
    }
    setCurrentItem(at);
    return true;
}
